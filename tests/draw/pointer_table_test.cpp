/*
 * Runs the same random operations on a PointerTable and on a std::unordered_map and compares them
 * after each step. A put stores the step number, so a stale value shows as a wrong number and not
 * just as a missing key. Each round starts with an empty table and ends with a sweep over all
 * objects and a Clear.
 */
#include "platform/draw/pointer_table.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace keldrim::test {
namespace {

// Random puts, erases and lookups, against std::unordered_map, over few enough keys that
// runs collide, wrap round the array's end and grow it.
TEST(PointerTable, AgreesWithAnUnorderedMapThroughPutsErasesAndGrowth) {
  // The keys are these elements' addresses, so the vector must not grow during the test.
  std::vector<int> objects(300);
  std::mt19937 random(7);
  for (int round = 0; round < 4; ++round) {
    PointerTable<int> table;
    std::unordered_map<const void*, int> expected;
    // The rounds use 5, 100, 150 and 300 keys.
    const std::size_t keys = round == 0 ? 5 : objects.size() / (4 - round);
    std::uniform_int_distribution<std::size_t> pick(0, keys - 1);
    for (int step = 0; step < 20000; ++step) {
      const void* key = &objects[pick(random)];
      switch (random() % 3) {
        case 0:
          table.Put(key, step);
          expected[key] = step;
          break;
        case 1:
          table.Erase(key);
          expected.erase(key);
          break;
        default: {
          const int* found = table.Find(key);
          auto it = expected.find(key);
          ASSERT_EQ(found != nullptr, it != expected.end()) << "step " << step;
          if (found) {
            ASSERT_EQ(*found, it->second) << "step " << step;
          }
        }
      }
      ASSERT_EQ(table.Size(), expected.size());
    }
    for (const int& object : objects) {
      const int* found = table.Find(&object);
      auto it = expected.find(&object);
      ASSERT_EQ(found != nullptr, it != expected.end());
      if (found) {
        EXPECT_EQ(*found, it->second);
      }
    }
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(&objects[0]), nullptr);
  }
}

}  // namespace
}  // namespace keldrim::test
