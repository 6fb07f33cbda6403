// varo-tool wady: a WAV file becomes a WADY stream that decodes to the sound, with the loop
// points and scale asked for; bad arguments and sounds the format cannot hold are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/sound.h"
#include "sound_writer.h"
#include "support/test_support.h"

namespace {

int run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return vtool::RunWadyCommand(static_cast<int>(argv.size()), argv.data());
}

uint32_t u32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

}  // namespace

TEST(WadyTool, WritesEveryVariantTheReaderTakes) {
  const std::string dir = testsupport::make_temp_dir("wady");
  struct Case {
    int rate, channels;
    std::vector<std::string> options;
    uint32_t loop_start, loop_end;  // bytes
    int scale;                      // 0: any
  } cases[] = {
      {22050, 1, {}, 0, 0, 0},
      {44100, 2, {"--loop-start", "1000"}, 2000, 0, 0},
      {11025, 2, {"--loop-start", "100", "--loop-end", "5000", "--scale", "3"}, 200, 10000, 3},
  };
  for (const Case& c : cases) {
    PcmSound p = vtool::make_chord(c.rate, c.channels, 0.5, {300, 450}, 9000);
    ASSERT_TRUE(testsupport::write_file(dir + "/in.wav", vtool::wav_bytes(p)));
    std::vector<std::string> args = {dir + "/in.wav", "-o", dir + "/out.wdy"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(run(args), 0);
    std::string w;
    ASSERT_TRUE(testsupport::read_file(dir + "/out.wdy", w));
    ASSERT_EQ(w.size(), 48 + p.samples.size());
    EXPECT_EQ(w.substr(0, 4), "WADY");
    EXPECT_EQ(u32(w, 8), static_cast<uint32_t>(c.rate));
    EXPECT_EQ(w[6], c.channels);
    EXPECT_EQ(u32(w, 12), p.samples.size());
    EXPECT_EQ(u32(w, 20), c.loop_end);
    EXPECT_EQ(u32(w, 24), c.loop_start);
    if (c.scale) {
      EXPECT_EQ(static_cast<uint8_t>(w[5]), c.scale);
    }
    std::vector<int16_t> d(p.samples.size());
    int16_t pred[2] = {0, 0};
    DecodeWady(reinterpret_cast<const uint8_t*>(w.data()) + 48, d.data(), static_cast<int>(p.frames()), c.channels,
               pred, static_cast<uint8_t>(w[5]));
    int worst = 0;
    for (size_t i = 0; i < d.size(); ++i) worst = std::max(worst, std::abs(d[i] - p.samples[i]));
    EXPECT_LT(worst, 300 * std::max(1, c.scale)) << c.rate;
  }
  EXPECT_EQ(run({dir + "/in.wav"}), 2);
  EXPECT_EQ(run({dir + "/in.wav", "-o", dir + "/x", "--scale", "0"}), 2);
  EXPECT_EQ(run({dir + "/missing.wav", "-o", dir + "/x"}), 1);
  // 48 kHz two-channel sound is more than the player holds; a loop outside the sound is refused.
  ASSERT_TRUE(testsupport::write_file(dir + "/big.wav", vtool::wav_bytes(vtool::make_sine(48000, 2, 0.1, 440, 1000))));
  EXPECT_EQ(run({dir + "/big.wav", "-o", dir + "/x"}), 1);
  EXPECT_EQ(run({dir + "/in.wav", "-o", dir + "/x", "--loop-start", "999999"}), 1);
}

// A WAV file whose data chunk promises more than the file holds is refused, saying how much is
// missing, and the output is left as it was; bytes after a whole data chunk are not read, so such
// a file converts as the whole one does.
TEST(WadyTool, RefusesAWavCutShortAndTakesOneWithBytesAfterItsData) {
  const std::string dir = testsupport::make_temp_dir("wady");
  const std::string wav = vtool::wav_bytes(vtool::make_sine(44100, 2, 1.0, 440, 9000));
  ASSERT_EQ(wav.size(), 176444u);
  ASSERT_TRUE(testsupport::write_file(dir + "/whole.wav", wav));
  ASSERT_EQ(run({dir + "/whole.wav", "-o", dir + "/whole.wdy"}), 0);
  const std::string whole = testsupport::read_or_empty(dir + "/whole.wdy");
  ASSERT_EQ(whole.size(), 48u + 88200u);  // one byte per sample
  const struct {
    const char* what;
    std::string bytes;
    int status;
    std::string said;    // standard error
    std::string output;  // out.wdy afterwards (it held "before")
  } cases[] = {
      {"cut short", wav.substr(0, 30000), 1,
       "wady: " + dir +
           "/in.wav is cut short: 29956 of the 176400 bytes of sound its header promises (146444 missing)\n",
       "before"},
      {"one byte short", wav.substr(0, wav.size() - 1), 1,
       "wady: " + dir + "/in.wav is cut short: 176399 of the 176400 bytes of sound its header promises (1 missing)\n",
       "before"},
      {"bytes after its data chunk", wav + std::string("LIST\4\0\0\0abcd", 12) + std::string(100, '\7'), 0, "",
       whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testsupport::write_file(dir + "/in.wav", c.bytes));
    ASSERT_TRUE(testsupport::write_file(dir + "/out.wdy", "before"));
    testing::internal::CaptureStderr();
    const int status = run({dir + "/in.wav", "-o", dir + "/out.wdy"});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(said, c.said);
    const std::string output = testsupport::read_or_empty(dir + "/out.wdy");
    EXPECT_EQ(output.size(), c.output.size());
    EXPECT_TRUE(output == c.output) << "out.wdy is not what it should be";
  }
}

// A sound that is no sound says what it is instead, and loop points that do not fit the sound say
// where they lie and how long it is; nothing is written.
TEST(WadyTool, ARefusedSoundOrLoopSaysWhy) {
  const std::string dir = testsupport::make_temp_dir("wady");
  const std::string wav = vtool::wav_bytes(vtool::make_sine(22050, 2, 0.1, 440, 9000));  // 2205 frames
  std::string wady, error;
  ASSERT_TRUE(vtool::encode_wady(vtool::make_sine(22050, 2, 0.1, 440, 9000), vtool::WadyOptions(), wady, &error));
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> options;
    int status;
    std::string said;  // after "wady: "
  } cases[] = {
      {"an empty file", "", {}, 1, "cannot read the sound IN: it is empty\n"},
      {"a text file", "music: theme\nloop: 300\n", {}, 1,
       "cannot read the sound IN: it is not a WAV, Ogg Vorbis or MP3 file (it begins with \"music: t\"...)\n"},
      {"a picture", std::string("\x89PNG\r\n\x1a\n", 8), {}, 1,
       "cannot read the sound IN: it is not a WAV, Ogg Vorbis or MP3 file (it begins with 89 50 4E 47 0D 0A 1A 0A)\n"},
      {"music made by wady", wady, {}, 1,
       "cannot read the sound IN: it is music in the engine's format already, which wady makes from a sound\n"},
      {"a loop start after its end", wav, {"--loop-start", "300", "--loop-end", "200"}, 1,
       "the loop start 300 is not before the loop end 200 (the sound has 2205 frames)\n"},
      {"a loop start at the length", wav, {"--loop-start", "2205"}, 1,
       "the loop start 2205 is past the last frame of the sound, 2204 (it has 2205 frames)\n"},
      {"a loop end past the length", wav, {"--loop-end", "2206"}, 1,
       "the loop end 2206 is past the end of the sound (it has 2205 frames: the loop end is at most 2205)\n"},
      {"a loop start beyond any number", wav, {"--loop-start", "99999999999999999999"}, 2,
       "--loop-start takes a frame number\n"},
      {"the last frame and the length", wav, {"--loop-start", "2204", "--loop-end", "2205"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = dir + "/in.wav";
    ASSERT_TRUE(testsupport::write_file(in, c.bytes));
    std::remove((dir + "/out").c_str());
    std::vector<std::string> args = {in, "-o", dir + "/out"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testing::internal::CaptureStderr();
    const int status = run(args);
    std::string said = testing::internal::GetCapturedStderr();
    if (const size_t at = said.find(in); at != std::string::npos) said.replace(at, in.size(), "IN");
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(said, c.said.empty() ? "" : "wady: " + c.said);
    EXPECT_EQ(testsupport::read_or_empty(dir + "/out").empty(), c.status != 0);
  }
}
