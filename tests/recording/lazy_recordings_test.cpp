// The app's recordings: listed and read without libsndfile, which comes with the module when
// a recording is first created, and stays; a module that will not load refuses every
// recording it would create with a warning.
#include "platform/sndfile/lazy_recordings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/services/log.h"
#include "platform/sndfile/recording_folder.h"
#include "tests/common/mapped_libraries.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

const std::filesystem::path kModule =
    std::filesystem::path(KELDRIM_BINARY_DIR) / "modules" / "keldrim_recordings_sndfile.so";

TEST(LazyRecordingsTest, LoadsLibsndfileWhenTheFirstRecordingStartsAndKeepsIt) {
  ASSERT_FALSE(IsMapped("libsndfile")) << "this test binary must not link libsndfile";
  TempDir dir;
  std::ofstream(dir.Path() / "older.wav") << "listed, never read";
  {
    LazyRecordings recordings(dir.Path(), kModule);
    EXPECT_EQ(recordings.List(), std::vector<std::string>{"older.wav"});
    EXPECT_FALSE(recordings.Loaded());
    EXPECT_FALSE(IsMapped("libsndfile")) << "listing needs no libsndfile";

    std::unique_ptr<AudioFileWriter> writer = recordings.Create("take", 44100);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(recordings.Loaded());
    EXPECT_TRUE(IsMapped("libsndfile"));
    const std::vector<float> tone = {0.0f, 0.5f, -0.5f, 0.25f};
    ASSERT_TRUE(writer->Write(tone.data(), tone.size()));
    writer->AddMarker({"word", 0.0, 2});
    writer->Close();

    std::optional<Recording> read = recordings.Read("take.wav");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rate, 44100);
    std::vector<float> mono(read->frames);
    ASSERT_EQ(read->sound->Read(0, mono.data(), mono.size()), tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i) EXPECT_NEAR(mono[i], tone[i], 1e-3);
    ASSERT_EQ(read->markers.size(), 1u);
    EXPECT_EQ(read->markers[0].word, "word");
    EXPECT_TRUE(std::filesystem::exists(MarkersFileFor(dir.Path() / "take.wav")));
    // Reading needs no libsndfile: the recording written above reads in this process,
    // whose own code reads it (the module's copy is not called).
    EXPECT_EQ(read->frames, tone.size());
  }
  EXPECT_TRUE(IsMapped("keldrim_recordings_sndfile")) << "kept for the rest of the process";
}

TEST(LazyRecordingsTest, AModuleThatWillNotLoadRefusesEveryNewRecordingWithAWarning) {
  TempDir dir;
  const std::filesystem::path broken = dir.Path() / "broken_recordings.so";
  std::ofstream(broken) << "not a shared object";
  std::ofstream(dir.Path() / "kept.wav") << "untouched";
  // Missing, not a shared object, and a module without the recordings' entry.
  for (const std::filesystem::path& file : {dir.Path() / "no_such_recordings.so", broken,
                                            kModule.parent_path() / "keldrim_speech_espeak.so"}) {
    LogCapture log;
    LazyRecordings recordings(dir.Path(), file);
    EXPECT_FALSE(recordings.Create("first", 8000));
    EXPECT_FALSE(recordings.Create("second", 8000));
    EXPECT_FALSE(recordings.Read("kept.wav"));
    EXPECT_FALSE(recordings.Loaded());
    EXPECT_EQ(recordings.List(), std::vector<std::string>{"kept.wav"}) << "nothing was made";
    // Once for the load, once for each refusal to create, each naming the module; the
    // file that is no recording is refused for what it is.
    ASSERT_EQ(log.Entries().size(), 4u) << file;
    for (const auto& entry : log.Entries()) EXPECT_EQ(entry.level, LogLevel::Warning);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NE(log.Entries()[i].text.find(file.filename().string()), std::string::npos)
          << log.Entries()[i].text;
    EXPECT_EQ(
        log.Entries()[3].text,
        "recording: cannot read \"" + (dir.Path() / "kept.wav").string() + "\" (not a WAV file)");
  }
}

}  // namespace
}  // namespace keldrim::test
