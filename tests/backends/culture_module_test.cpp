// The culture read through the ICU module: ICU is mapped only while it is read.
#include "platform/icu/culture_module.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/modules/module.h"
#include "platform/services/log.h"
#include "tests/common/mapped_libraries.h"

namespace keldrim::test {
namespace {

// The tests load cultures through the ICU module built under the binary directory, then check the
// fields returned, the fallback with its logged warning, and the folders searched for modules.
const std::filesystem::path kModule =
    std::filesystem::path(KELDRIM_BINARY_DIR) / "modules" / "keldrim_culture_icu.so";

TEST(CultureModuleTest, ReadsTheCultureAndUnloadsIcu) {
  ASSERT_FALSE(IsMapped("libicuuc")) << "this test binary must not link ICU";
  // The second round loads the module again after the first has unmapped it, so a load that works
  // only once per process fails here.
  for (int round = 0; round < 2; ++round) {
    // The encoding suffix is dropped: "de_DE.UTF-8" comes back named "de_DE".
    Culture de = LoadCultureFromModule("de_DE.UTF-8", kModule);
    EXPECT_EQ(de.name, "de_DE");
    EXPECT_EQ(de.dateSeparator, ".");
    EXPECT_EQ(de.decimalSeparator, ",");
    Culture us = LoadCultureFromModule("en_US", kModule);
    EXPECT_EQ(us.amDesignator, "AM");
    EXPECT_EQ(us.dateSeparator, "/");
    // Both cultures are still alive here, so the unload cannot wait for their destruction.
    EXPECT_FALSE(IsMapped("libicuuc")) << "round " << round;
    EXPECT_FALSE(IsMapped("keldrim_culture_icu")) << "round " << round;
  }
}

TEST(CultureModuleTest, UnknownCultureOrMissingModuleGiveTheInvariantCultureAndAWarning) {
  struct Case {
    const char* culture;
    std::filesystem::path module;
    const char* warned;
  } cases[] = {
      {"xx_YY", kModule, "culture \"xx_YY\" is unknown"},
      {"de_DE", kModule.parent_path() / "no_such_module.so", "no_such_module.so"},
  };
  for (const Case& c : cases) {
    // A fresh capture per case keeps the count below at one warning each.
    LogCapture log;
    Culture culture = LoadCultureFromModule(c.culture, c.module);
    EXPECT_EQ(culture.name, InvariantCulture().name) << c.culture;
    EXPECT_EQ(culture.decimalSeparator, ".") << c.culture;
    // Must stop the test on failure, since the next lines index entry 0.
    ASSERT_EQ(log.Entries().size(), 1u) << c.culture;
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
    EXPECT_NE(log.Entries()[0].text.find(c.warned), std::string::npos) << log.Entries()[0].text;
  }
}

TEST(ModuleDirsTest, OnlyFoldersRelativeToTheExecutable) {
  const auto dirs = ModuleDirsFor("/opt/keldrim/bin");
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(dirs[0], std::filesystem::path("/opt/keldrim/bin/modules"));
  // The installed folder: under the prefix's library folder.
  EXPECT_EQ(dirs[1].filename(), "keldrim-itc");
  // A match at position 0 is a prefix test, so both "lib/keldrim-itc" and "lib64/keldrim-itc"
  // under the prefix pass.
  EXPECT_EQ(dirs[1].string().rfind("/opt/keldrim/lib", 0), 0u) << dirs[1];
  // An empty folder joined with "modules" would be a path relative to the working directory, so no
  // folder is offered.
  EXPECT_TRUE(ModuleDirsFor("").empty());
}

}  // namespace
}  // namespace keldrim::test
