// peramiru-cat on damaged pictures and sounds: it agrees with the picture
// loader, printing nothing for a picture the loader takes and ending with
// exit code 1 and a message naming a file it refuses; every sound is
// announced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/components/image.h"
#include "platform/win/error.h"
#include "state/texts.h"
#include "tests/support/cat_runner.h"
#include "tests/support/hostile_cases.h"

using namespace testing_support;
using robustness::RunCat;

namespace {

using HostileTest = HostileFolderTest;

TEST_F(HostileTest, PeramiruCatAgreesWithTheLoaderOnDamagedPictures) {
  ScopedDrives drives("C=" + dir.path());
  for (const std::string &name : WriteDamagedPictures(dir)) {
    SCOPED_TRACE(name);
    bool loads = true;
    TImage image(nullptr);
    try {
      image.LoadFromFile("C:\\" + name);
    } catch (const EPlatformError &) {
      loads = false;
    }
    auto r = RunCat({dir / name}, dir.path(), dir.path());
    EXPECT_FALSE(r.SanitizerReport()) << r.err;
    EXPECT_EQ(r.exitCode, loads ? 0 : 1) << r.err;
    if (!loads) {
      EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    }
  }
}

// peramiru-cat plays nothing; should it reach a player, the ALSA
// configuration it is given names no device.
class HostileSounds : public HostileFolderTest {
 protected:
  std::string alsaConfig = dir.Write(".alsa.conf", "");
};

TEST_F(HostileSounds, PeramiruCatAnnouncesEachSound) {
  for (const std::string &name : WriteHostileSounds(dir)) {
    SCOPED_TRACE(name);
    auto r = RunCat({"--raw", dir / name}, dir.path(), dir.path(), {}, {"ALSA_CONFIG_PATH=" + alsaConfig});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "C:\\" + name + "\n\n\n\r\n\r\n" + kSoundNotice + "\r\n");
  }
}

}  // namespace
