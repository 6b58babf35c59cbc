// Hostile folders and files, through the window's models headless and
// through peramiru-cat: very many files, odd names, deep trees, folders that
// cannot be entered, files that change under the viewer, huge sparse files,
// special files, damaged pictures and sounds. Each ends in a clear line or
// message, never in a crash, a hang or a write.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "platform/current_folder.h"
#include "platform/encoding.h"
#include "platform/error.h"
#include "platform/form.h"
#include "platform/sound.h"
#include "tests/support/cat_runner.h"
#include "tests/support/file_builders.h"
#include "tests/support/headless_window.h"
#include "tests/support/hostile_window.h"
#include "state/texts.h"
#include "state/viewer_state.h"

using namespace testing_support;
using robustness::RawLines;
using robustness::RunCat;

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = PERAMIRU_FIXTURES;
const std::string kHostile = kFixtures + "/hostile";

// --- damaged pictures ---

std::vector<std::string> FixtureNames(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(kHostile + "/" + folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(HostileTest, DamagedPicturesShowTheLoadersErrorAndKeepThePicture) {
  dir.Write("good.bmp", ReadFile(kFixtures + "/views/pal1.bmp"));
  std::vector<std::string> pictures;
  for (const char *folder : {"bmp", "ico"})
    for (const std::string &name : FixtureNames(folder)) {
      dir.Write(name, ReadFile(kHostile + "/" + folder + "/" + name));
      pictures.push_back(name);
    }
  Open();
  std::string decodedBad;
  for (const std::string &name : pictures) {
    SCOPED_TRACE(name);
    ASSERT_EQ(ClickRow("good.bmp"), "");
    const TPicture good = form()->Image1->Picture;
    ASSERT_FALSE(good.Empty());
    std::string messages = ClickRow(name);
    const TPicture &now = form()->Image1->Picture;
    EXPECT_TRUE(form()->Image1->Visible);
    EXPECT_FALSE(form()->Memo1->Visible);
    if (messages.empty()) {
      // Decoded (the loader makes what it can of some damaged files): it
      // is shown in full.
      EXPECT_FALSE(now.Empty());
      EXPECT_EQ(now.Pixels.size(), static_cast<size_t>(now.Width) * now.Height);
    } else {
      EXPECT_NE(messages.find(name), std::string::npos) << messages;
      EXPECT_EQ(now.Width, good.Width);
      EXPECT_EQ(now.Height, good.Height);
      EXPECT_EQ(now.Pixels, good.Pixels);
    }
    // peramiru-cat agrees: exit 1 with the loader's message, or a picture.
    auto r = RunCat({dir / name}, dir.path(), dir.path());
    EXPECT_FALSE(r.SanitizerReport()) << r.err;
    EXPECT_EQ(r.exitCode, messages.empty() ? 0 : 1) << r.err;
    if (!messages.empty()) {
      EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    }
  }
}

// --- sounds ---

// Sound goes through the real player, with an ALSA configuration that
// names no device, so that nothing plays even where a sound card exists.
class HostileSounds : public HostileTest {
 protected:
  void SetUp() override {
    alsaConfig = dir.Write(".alsa.conf", "");
    const char *old = std::getenv("ALSA_CONFIG_PATH");
    hadOld = old != nullptr;
    if (old) oldValue = old;
    setenv("ALSA_CONFIG_PATH", alsaConfig.c_str(), 1);
  }
  void TearDown() override {
    if (hadOld)
      setenv("ALSA_CONFIG_PATH", oldValue.c_str(), 1);
    else
      unsetenv("ALSA_CONFIG_PATH");
  }
  // A RIFF WAVE header for 16-bit mono PCM at 8 kHz whose lengths claim
  // dataBytes, then that many bytes (sparse) of silence.
  std::string HugeWav(const std::string &name, uint32_t dataBytes, off_t fileSize) {
    std::string h = "RIFF";
    auto put32 = [&](uint32_t v) {
      for (int i = 0; i < 4; i++) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](uint16_t v) { h += static_cast<char>(v & 0xFF), h += static_cast<char>(v >> 8); };
    put32(dataBytes + 36);
    h += "WAVEfmt ";
    put32(16), put16(1), put16(1), put32(8000), put32(16000), put16(2), put16(16);
    h += "data";
    put32(dataBytes);
    std::string path = dir.Write(name, h);
    EXPECT_EQ(truncate(path.c_str(), fileSize), 0);
    return path;
  }
  std::string alsaConfig, oldValue;
  bool hadOld = false;
};

TEST_F(HostileSounds, AnnouncedAndTheProgramGoesOnAtOnce) {
  std::vector<std::string> names = {"good.wav", "empty.wav", "huge.WAV", "longer.wav"};
  dir.Write("good.wav", ReadFile(kFixtures + "/cli/pop.wav"));
  dir.Write("empty.wav", "");
  HugeWav("huge.WAV", 0xFFFFFFF0u, kFourGiB + 100);
  HugeWav("longer.wav", 16000 * 3600, 16000 * 3600 + 44);  // an hour
  for (const std::string &name : FixtureNames("wav")) {
    dir.Write(name, ReadFile(kHostile + "/wav/" + name));
    names.push_back(name);
  }
  Open();
  platform::SoundOverride = nullptr;  // the real player
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    auto start = std::chrono::steady_clock::now();
    std::string messages = ClickRow(name);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Only a guard against a hang: with no device the call returns at once.
    EXPECT_LT(seconds, 30.0);
    EXPECT_EQ(messages, "");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"C:\\" + name + "\n\n\n", "", kSoundNotice}));
    EXPECT_TRUE(form()->Memo1->Visible);

    auto r = RunCat({"--raw", dir / name}, dir.path(), dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "C:\\" + name + "\n\n\n\r\n\r\n" + kSoundNotice + "\r\n");
  }
  EXPECT_TRUE(window->SoundsPlayed.empty()) << "the player was not reached";
  // The next event runs as usual.
  EXPECT_EQ(List(), "");
  EXPECT_EQ(Lines().size(), names.size() + 1);
}

}  // namespace
