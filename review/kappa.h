#pragma once
// Agreement between two reviewers beyond what chance gives (Cohen's kappa) over the words
// both marked.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/review_marks.h"

namespace keldrim {

struct Agreement {
  std::string first, second;  // the reviewers, in the order their names sort
  int words = 0;              // words both marked
  double observed = 0;        // share of those words marked alike
  double kappa = 0;           // 1: full agreement; 0: what chance gives; below: worse
};

// Kappa of paired marks: `a[i]` and `b[i]` are the two reviewers' marks of one word. Nullopt
// for no pairs, or when chance alone gives full agreement (both always gave one same mark:
// kappa is undefined there).
std::optional<double> CohensKappa(const std::vector<ReviewMark>& a,
                                  const std::vector<ReviewMark>& b);

// The agreement of the two reviewers of an on-period's `marks` who marked the most words in
// common; nullopt when no two reviewers share a word.
std::optional<Agreement> PeriodAgreement(const std::vector<ReviewEntry>& marks);

// "Kappa 0.62, 83% alike: ann & bob, 12 words" (Cohen's kappa, the share of words marked
// alike, the reviewers and the words both marked), or the reason there is none.
std::string AgreementText(const std::vector<ReviewEntry>& marks);

}  // namespace keldrim
