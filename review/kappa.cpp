/*
 * Measures how far two reviewers agree beyond chance and puts it into one line of text.
 * AgreementText asks PeriodAgreement for the pair of reviewers with the most words in common,
 * which lines up their marks record by record and hands the two lists to CohensKappa. Nothing is
 * kept between calls.
 */
#include "review/kappa.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace keldrim {
namespace {

constexpr std::size_t kMarks = 3;

// The mark's value is used directly as an array index, so marks must number from 0 to kMarks - 1;
// a further kind of mark needs kMarks raised.
std::size_t IndexOf(ReviewMark m) { return static_cast<std::size_t>(m); }

}  // namespace

std::optional<double> CohensKappa(const std::vector<ReviewMark>& a,
                                  const std::vector<ReviewMark>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n == 0) return std::nullopt;
  std::array<double, kMarks> rowA{}, rowB{};
  double same = 0;
  for (std::size_t i = 0; i < n; ++i) {
    rowA[IndexOf(a[i])] += 1;
    rowB[IndexOf(b[i])] += 1;
    if (a[i] == b[i]) same += 1;
  }
  const double total = static_cast<double>(n);
  const double observed = same / total;
  double chance = 0;
  // Chance is how often two independent reviewers with these habits would pick alike. Ten pairs,
  // each reviewer using two marks five times and agreeing on eight: observed 0.8, chance 0.5,
  // kappa 0.3 / 0.5 = 0.6.
  for (std::size_t k = 0; k < kMarks; ++k) chance += (rowA[k] / total) * (rowB[k] / total);
  if (chance >= 1.0 - 1e-12) return std::nullopt;
  return (observed - chance) / (1.0 - chance);
}

std::optional<Agreement> PeriodAgreement(const std::vector<ReviewEntry>& marks) {
  // Each reviewer's mark of each record.
  std::map<std::string, std::map<std::int64_t, ReviewMark>> byReviewer;
  // A reviewer's later entry for the same record replaces the earlier one, so a word counts once.
  for (const ReviewEntry& e : marks) byReviewer[e.reviewer][e.recordId] = e.mark;
  std::optional<Agreement> best;
  for (auto i = byReviewer.begin(); i != byReviewer.end(); ++i) {
    for (auto j = std::next(i); j != byReviewer.end(); ++j) {
      std::vector<ReviewMark> a, b;
      for (const auto& [record, mark] : i->second) {
        auto other = j->second.find(record);
        if (other == j->second.end()) continue;
        a.push_back(mark);
        b.push_back(other->second);
      }
      // Pairs come in name order and an equal count does not replace best, so a tie goes to the
      // earlier pair.
      if (a.empty() || (best && best->words >= static_cast<int>(a.size()))) continue;
      Agreement g;
      g.first = i->first;
      g.second = j->first;
      g.words = static_cast<int>(a.size());
      int same = 0;
      for (std::size_t k = 0; k < a.size(); ++k) same += a[k] == b[k] ? 1 : 0;
      g.observed = static_cast<double>(same) / static_cast<double>(a.size());
      // Both always giving one same mark: full agreement, nothing chance could miss.
      g.kappa = CohensKappa(a, b).value_or(1.0);
      best = g;
    }
  }
  return best;
}

std::string AgreementText(const std::vector<ReviewEntry>& marks) {
  const std::optional<Agreement> g = PeriodAgreement(marks);
  if (!g) {
    std::map<std::string, int> reviewers;
    for (const ReviewEntry& e : marks) ++reviewers[e.reviewer];
    if (reviewers.empty()) return "Blind review: no marks yet";
    return "Blind review: " + std::to_string(reviewers.size()) +
           (reviewers.size() == 1 ? " reviewer" : " reviewers") +
           "; agreement needs two on the same words";
  }
  // The figure first: a line too long for its field keeps it.
  char figure[64];
  std::snprintf(figure, sizeof figure, "Kappa %.2f, %.0f%% alike: ", g->kappa, g->observed * 100);
  return figure + g->first + " & " + g->second + ", " + std::to_string(g->words) +
         (g->words == 1 ? " word" : " words");
}

}  // namespace keldrim
