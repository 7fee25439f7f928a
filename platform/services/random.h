#pragma once
// The pseudo-random integer source the components draw from.
#include <cstdint>
#include <random>

namespace keldrim {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniform integer in [low, high); low when high is not above low.
  virtual int Range(int low, int high) = 0;
};

class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(std::uint64_t seed);
  SeededRandom();  // seeded from std::random_device
  int Range(int low, int high) override;

 private:
  std::mt19937_64 engine_;
};

}  // namespace keldrim
