#include "platform/services/random.h"

namespace keldrim {

SeededRandom::SeededRandom(std::uint64_t seed) : engine_(seed) {}

SeededRandom::SeededRandom() {
  std::random_device device;
  std::seed_seq seq{device(), device(), device(), device()};
  engine_.seed(seq);
}

int SeededRandom::Range(int low, int high) {
  // uniform_int_distribution(a, b) with a > b is undefined; an empty range gives low.
  if (high <= low) return low;
  std::uniform_int_distribution<int> draw(low, high - 1);
  return draw(engine_);
}

}  // namespace keldrim
