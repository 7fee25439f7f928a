/*
 * Works out how likely a count of target words is by luck alone. ParseTargets() turns the entered
 * text into vocabulary spellings, Chance() counts hits and target entries against them, and
 * BinomialAtLeast() gives the tail probability that ChanceText() prints. Chance() compares words
 * exactly, so targets have to go through ParseTargets() first.
 */
#include "evidence/chance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace keldrim {
namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

double BinomialAtLeast(int n, int k, double p) {
  if (k <= 0) return 1;
  if (k > n || p <= 0) return 0;
  // Together with the test for p <= 0 this keeps both logarithms below finite. For n = 2, k = 1, p
  // = 0.5 the sum is 0.5 + 0.25 = 0.75.
  if (p >= 1) return 1;
  const double lp = std::log(p), lq = std::log1p(-p);
  double sum = 0;
  for (int i = k; i <= n; ++i) {
    const double logTerm = std::lgamma(n + 1.0) - std::lgamma(i + 1.0) - std::lgamma(n - i + 1.0) +
                           i * lp + (n - i) * lq;
    sum += std::exp(logTerm);
  }
  return std::min(1.0, sum);
}

std::vector<std::string> ParseTargets(const std::string& text,
                                      const std::vector<std::string>& vocabulary,
                                      std::vector<std::string>* unknown) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  std::size_t at = 0;
  // The last piece sets at to size + 1, which ends the loop; at equal to size is just an empty
  // piece, dropped below.
  while (at <= text.size()) {
    std::size_t end = text.find_first_of("\n,", at);
    if (end == std::string::npos) end = text.size();
    const std::string word = Trim(text.substr(at, end - at));
    at = end + 1;
    if (word.empty()) continue;
    const auto found = std::find_if(vocabulary.begin(), vocabulary.end(),
                                    [&](const std::string& v) { return Lower(v) == Lower(word); });
    if (found == vocabulary.end()) {
      if (unknown) unknown->push_back(word);
      continue;
    }
    // The vocabulary's spelling is stored, so a target typed twice in different case counts once.
    if (seen.insert(*found).second) out.push_back(*found);
  }
  return out;
}

ChanceFigures Chance(const std::vector<std::string>& shown, const std::vector<std::string>& targets,
                     const std::vector<std::string>& vocabulary, int range) {
  ChanceFigures f;
  const std::set<std::string> wanted(targets.begin(), targets.end());
  f.range = std::max(0, range);
  // Counts entries, not distinct words: a target listed twice in the range is twice as likely to
  // be drawn.
  for (int i = 0; i < f.range && static_cast<std::size_t>(i) < vocabulary.size(); ++i)
    f.targetEntries += wanted.count(vocabulary[static_cast<std::size_t>(i)]) ? 1 : 0;
  f.drawn = static_cast<int>(shown.size());
  for (const std::string& w : shown) f.hits += wanted.count(w) ? 1 : 0;
  f.perWord = f.range > 0 ? static_cast<double>(f.targetEntries) / f.range : 0;
  f.expected = f.drawn * f.perWord;
  f.pAtLeast = BinomialAtLeast(f.drawn, f.hits, f.perWord);
  return f;
}

std::string ChanceText(const ChanceFigures& f) {
  char text[160];
  std::snprintf(text, sizeof text,
                "%d hit%s in %d words; chance %.3g%% a word, %.2f expected; P(>=%d) = %.3g", f.hits,
                f.hits == 1 ? "" : "s", f.drawn, f.perWord * 100, f.expected, f.hits, f.pAtLeast);
  return text;
}

}  // namespace keldrim
