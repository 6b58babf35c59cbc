// The sound call: the override, what does not decode or would block, and
// each WAV encoding played to its end.
#include "platform/files/sound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using testing_support::ScopedDrives;
using testing_support::ScopedEnv;
using testing_support::TempDir;

TEST(Sound, OverrideGetsTheHostPath) {
  TempDir temp;
  temp.Write("a.wav", "RIFF");
  ScopedDrives drives("C=" + temp.path());
  std::vector<std::string> played;
  int blocked = 0;
  platform::SoundOverride = [&](const std::string &host) { played.push_back(host); };
  platform::BeforeBlocking = [&] { blocked++; };
  EXPECT_EQ(sndPlaySoundA("c:\\a.wav", 0), 1);
  platform::SoundOverride = nullptr;
  EXPECT_EQ(played, std::vector<std::string>{temp / "a.wav"});
  EXPECT_EQ(blocked, 0);

  // Without the override, what does not decode returns at once, with no
  // sound; the window is told before anything could block.
  temp.Write("text.wav", "this is not a sound file");
  ASSERT_EQ(mkfifo((temp / "fifo.wav").c_str(), 0600), 0);
  for (const char *name : {"c:\\text.wav", "c:\\fifo.wav", "c:\\missing.wav"}) {
    auto playing = std::async(std::launch::async, [&] { return sndPlaySoundA(name, 0); });
    if (playing.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << name << " blocked";
      int writer = open((temp / "fifo.wav").c_str(), O_WRONLY | O_NONBLOCK);
      playing.get();
      if (writer >= 0) close(writer);
      continue;
    }
    EXPECT_EQ(playing.get(), 0) << name;
  }
  EXPECT_EQ(blocked, 3);
  platform::BeforeBlocking = nullptr;
}

// Writes a second of a quiet tone in one WAV encoding.
bool WriteWav(const std::string &hostPath, int subtype, int channels, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | subtype;
  SNDFILE *sound = sf_open(hostPath.c_str(), SFM_WRITE, &info);
  if (!sound) return false;
  std::vector<float> frames(static_cast<size_t>(rate * channels));
  for (size_t i = 0; i < frames.size(); i++) frames[i] = (i % 100 < 50) ? 0.1f : -0.1f;
  sf_writef_float(sound, frames.data(), rate);
  sf_close(sound);
  return true;
}

TEST(Sound, PlaysEachEncodingToTheEnd) {
  // ALSA's default device made a null sink that takes everything at once.
  TempDir temp;
  std::string config = temp.Write("null.conf", "pcm.default { type null }\n");
  ScopedEnv alsaConfig("ALSA_CONFIG_PATH", config);
  ScopedDrives drives("C=" + temp.path());

  struct Case {
    const char *name;
    int subtype, channels, rate;
  } cases[] = {
      {"16-bit stereo", SF_FORMAT_PCM_16, 2, 44100}, {"8-bit mono", SF_FORMAT_PCM_U8, 1, 8000},
      {"24-bit", SF_FORMAT_PCM_24, 2, 48000},        {"32-bit float", SF_FORMAT_FLOAT, 1, 22050},
      {"IMA ADPCM", SF_FORMAT_IMA_ADPCM, 1, 11025},  {"mu-law", SF_FORMAT_ULAW, 1, 8000},
  };
  for (const Case &c : cases) {
    std::string name = std::string(c.name) + ".wav";
    ASSERT_TRUE(WriteWav(temp / name, c.subtype, c.channels, c.rate)) << c.name;
    EXPECT_EQ(sndPlaySoundA(("C:\\" + name).c_str(), 0), 1) << c.name;
  }
}
