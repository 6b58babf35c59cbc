// Inputs the fuzzers found faults with (tests/fixtures/fuzz-found), each
// run once more through the routine its fuzzer drives, chosen by the
// file's ending: each must end cleanly, with the view's lines in the pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/components/image.h"
#include "platform/files/file_streams.h"
#include "platform/modules/sound_decoder.h"
#include "platform/win/error.h"
#include "readers/code_table.h"
#include "state/viewer_state.h"
#include "tests/support/headless_window.h"
#include "views/one_line_listing.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::string kFound = testing_support::FixturesDir() + "/fuzz-found";

struct Found {
  std::string name, extension, bytes;
};

std::vector<Found> FoundInputs() {
  std::vector<Found> found;
  std::error_code ignored;
  for (const auto &entry : fs::directory_iterator(kFound, ignored)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    found.push_back({entry.path().filename().string(), extension, ReadFile(entry.path().string())});
  }
  std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.name < b.name; });
  return found;
}

// A file of the window's folder, listed by the menu command when it is
// text, then viewed by a click: the pane names the file.
void ListAndView(const Found &input) {
  TempDir dir;
  ScopedDrives drives("C=" + dir.path());
  std::string name = "input" + input.extension;
  dir.Write(name, input.bytes);
  HeadlessWindow window(dir.path());
  if (input.extension == ".txt") {
    ShowFolderLines();
    ASSERT_EQ(window.Lines().size(), 2u);
  }
  ASSERT_TRUE(window.Click(name));
  ASSERT_FALSE(window.Lines().empty());
  EXPECT_EQ(window.Lines()[0], "C:\\" + name);
}

// The code table loaded from the input as unishift.csv, then looked up.
void LoadAndLookUp(const Found &input) {
  TempDir dir;
  dir.Write("unishift.csv", input.bytes);
  ScopedHostDir here(dir.path());
  ResetViewerState();
  LoadCodeTable();
  for (unsigned unit : {0x0000u, 0x000Du, 0x0041u, 0x3042u, 0x5C5Cu, 0xFF61u, 0xFFFFu}) {
    CodeHigh = static_cast<unsigned char>(unit >> 8);
    CodeLow = static_cast<unsigned char>(unit);
    ConvertCodeUnit();
    EXPECT_LE(TableIndex, 7901);
  }
  ResetViewerState();
}

// The picture loader: a picture, or the loader's error.
void LoadPictureFile(const Found &input) {
  TempDir dir;
  ScopedDrives drives("C=" + dir.path());
  dir.Write("input" + input.extension, input.bytes);
  TImage image(nullptr);
  try {
    image.LoadFromFile("C:\\input" + input.extension);
    EXPECT_EQ(image.Picture.Pixels.size(), static_cast<size_t>(image.Picture.Width) * image.Picture.Height);
  } catch (const EPlatformError &e) {
    EXPECT_TRUE(image.Picture.Empty()) << e.what();
  }
}

// The sound decoder: runs of at most 4096 frames, in the format it named.
void DecodeSoundFile(const Found &input) {
  TempDir dir;
  std::string path = dir.Write("input.wav", input.bytes);
  int channels = 0;
  long frames = 0;
  int fd = platform::OpenRegularHostFile(path);
  ASSERT_GE(fd, 0);
  platform::DecodeSound(
      fd,
      [&](const platform::SoundFormat &format) {
        channels = format.Channels;
        return true;
      },
      [&](const void *, long run) {
        EXPECT_GT(run, 0);
        EXPECT_LE(run, 4096);
        frames += run;
        return true;
      });
  if (frames > 0) {
    EXPECT_GT(channels, 0);
  }
  close(fd);
}

TEST(FuzzRegressions, EveryFoundInputEndsCleanly) {
  std::vector<Found> inputs = FoundInputs();
  if (inputs.empty()) GTEST_SKIP() << "no inputs in " << kFound;
  for (const Found &input : inputs) {
    SCOPED_TRACE(input.name);
    if (input.extension == ".txt" || input.extension == ".doc" || input.extension == ".lzh")
      ListAndView(input);
    else if (input.extension == ".csv")
      LoadAndLookUp(input);
    else if (input.extension == ".bmp" || input.extension == ".ico")
      LoadPictureFile(input);
    else if (input.extension == ".wav")
      DecodeSoundFile(input);
    else
      ADD_FAILURE() << "no routine for the ending " << input.extension;
  }
}

}  // namespace
