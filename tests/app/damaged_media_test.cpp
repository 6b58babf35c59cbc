// Damaged pictures and sounds in the window: a picture the loader refuses
// names the file in a message and leaves the picture shown before; a sound
// is announced, goes to the real player and the program goes on at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/files/sound.h"
#include "state/texts.h"
#include "tests/support/hostile_cases.h"
#include "tests/support/hostile_window.h"

using namespace testing_support;

namespace {

TEST_F(HostileTest, DamagedPicturesShowTheLoadersErrorAndKeepThePicture) {
  dir.Write("good.bmp", ReadFile(testing_support::FixturesDir() + "/views/pal1.bmp"));
  std::vector<std::string> pictures = WriteDamagedPictures(dir);
  Open();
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
  }
}

// Sound goes through the real player, with an ALSA configuration that
// names no device, so that nothing plays even where a sound card exists.
class HostileSounds : public HostileTest {
 protected:
  ScopedEnv alsaConfig{"ALSA_CONFIG_PATH", dir.Write(".alsa.conf", "")};
};

TEST_F(HostileSounds, AnnouncedAndTheProgramGoesOnAtOnce) {
  std::vector<std::string> names = WriteHostileSounds(dir);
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
  }
  EXPECT_TRUE(window->SoundsPlayed.empty()) << "the player was not reached";
  // The next event runs as usual.
  EXPECT_EQ(List(), "");
  EXPECT_EQ(Lines().size(), names.size() + 1);
}

}  // namespace
