#pragma once
// What chance gives for target words: the receiver shows a word drawn uniformly from the
// first kWordDrawRange entries of its vocabulary (core/word_cycle.cpp), so each shown word is
// a target with probability (entries that are targets) / kWordDrawRange, independently of the
// others; the hits over n shown words are binomial.
#include <optional>
#include <string>
#include <vector>

namespace keldrim {

struct ChanceFigures {
  int drawn = 0;          // words shown in the on-period
  int hits = 0;           // of them, target words
  int targetEntries = 0;  // entries of the drawn range that are targets
  int range = 0;          // entries a word is drawn from
  double perWord = 0;     // targetEntries / range
  double expected = 0;    // drawn × perWord
  double pAtLeast = 1;    // P(X ≥ hits) for X ~ Binomial(drawn, perWord)
};

// P(X ≥ k) for X ~ Binomial(n, p), exactly summed (in log space, so large n stay finite).
double BinomialAtLeast(int n, int k, double p);

// The targets, one a line, as entered: trimmed, empty lines and repeats dropped, matched to
// the vocabulary without regard to ASCII case. Words not in the vocabulary go to `unknown`.
std::vector<std::string> ParseTargets(const std::string& text,
                                      const std::vector<std::string>& vocabulary,
                                      std::vector<std::string>* unknown = nullptr);

// The figures for `shown` words against `targets` (vocabulary spelling), drawn from the
// first `range` entries of `vocabulary`.
ChanceFigures Chance(const std::vector<std::string>& shown, const std::vector<std::string>& targets,
                     const std::vector<std::string>& vocabulary, int range);

// "3 hits in 120 words; chance 0.7% a word, 0.83 expected; P(≥3) = 0.051".
std::string ChanceText(const ChanceFigures& figures);

}  // namespace keldrim
