// The picture loader: the picture module's readers chosen by extension,
// the previous picture kept where a file cannot be read.
#include "platform/components/image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/components/form.h"
#include "platform/win/drive_map.h"
#include "platform/win/error.h"
#include "tests/support/file_builders.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

// Loads picture files through TImage from a temporary folder mapped as drive C and compares size,
// pixels and revision with what is expected. The first test copies fixtures under different names,
// so that the extension can be seen to choose the reader; the second builds bitmaps and icons in
// memory and cuts them at chosen offsets. Both load a known icon beforehand, which lets a failed
// load prove that it raises EPlatformError naming the path and leaves the old pixels in place.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlack = 0xFF000000;

struct Pixel {
  int x, y;
  uint32_t argb;
};

TEST(PictureLoaderTest, PicksTheDecoderByExtensionAndKeepsThePictureOnFailure) {
  struct Case {
    const char *name;
    const char *fixture;  // in tests/fixtures/components; null: make a folder
    const char *copyAs;   // relative host path under drive C
    bool loads;
    int width, height;
    // Left empty where the size alone is checked.
    std::vector<Pixel> pixels;
  } cases[] = {
      {"bitmap, top row first", "good.bmp", "good.bmp", true, 127, 64, {{0, 0, kRed}, {0, 63, kBlack}}},
      {"extension in mixed case", "good.bmp", "good.Bmp", true, 127, 64, {}},
      {"icon with a 32 x 32 image", "smile.ico", "SMILE.ICO", true, 32, 32, {}},
      {"icon of 16, 32 and 48", "multisize.ico", "python.ico", true, 32, 32, {}},
      {"first 32 x 32 image of several",
       "colours_16_48_32_32.ico",
       "c.ico",
       true,
       32,
       32,
       {{0, 0, kGreen}, {31, 31, kGreen}}},
      {"16 x 16 only, scaled up", "only16.ico", "hopper.ico", true, 32, 32, {}},
      {"no 32 x 32: the nearest, scaled", "colours_64_16.ico", "n.ico", true, 32, 32, {{0, 0, kRed}, {31, 31, kRed}}},
      {"48 x 48 only, scaled down", "only48.ico", "big.ico", true, 32, 32, {}},
      {"bitmap with a bad bit count", "damaged.bmp", "damaged.bmp", false, 0, 0, {}},
      {"bitmap claiming a huge size", "huge.bmp", "huge.BMP", false, 0, 0, {}},
      {"ends in BMP without a dot", "good.bmp", "goodBMP", false, 0, 0, {}},
      {"dot only in the folder's name", "good.bmp", "set.bmp/picture", false, 0, 0, {}},
      {"another extension", "good.bmp", "good.bmp.txt", false, 0, 0, {}},
      {"an icon named .bmp is not a bitmap", "smile.ico", "smile.bmp", false, 0, 0, {}},
      {"a bitmap named .ico is not an icon", "good.bmp", "good.ico", false, 0, 0, {}},
      {"a folder named .bmp", nullptr, "folder.bmp", false, 0, 0, {}},
      {"a FIFO named .bmp never blocks", nullptr, "pipe.bmp", false, 0, 0, {}},
  };

  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string target = dir / c.copyAs;
    if (c.fixture) {
      dir.Write(c.copyAs, ReadFile(testing_support::FixturesDir() + "/components/" + c.fixture));
    } else if (std::string(c.copyAs) == "pipe.bmp") {
      // A plain open of a FIFO for reading waits for a writer, and none ever comes here, so a
      // loader that did not look at the file type first would hang the test.
      ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    } else {
      dir.MakeDir(c.copyAs);
    }
    dir.Write("previous.ico", ReadFile(testing_support::FixturesDir() + "/components/colours_16_48_32_32.ico"));
    ScopedDrives drives("C=" + dir.path());
    ScopedHostDir cwd(dir.path());

    TImage image(nullptr);
    image.LoadFromFile("C:\\previous.ico");
    ASSERT_EQ(image.Picture.Width, 32);
    // Held by value, because image.Picture is the very object that the next load may change.
    TPicture previous = image.Picture;
    unsigned revision = image.Revision;

    std::string winPath = "C:\\" + std::string(c.copyAs);
    // copyAs uses host separators, so "set.bmp/picture" becomes C:\set.bmp\picture, the form that
    // is also looked for in the error message.
    for (char &ch : winPath)
      if (ch == '/') ch = '\\';
    if (c.loads) {
      ASSERT_NO_THROW(image.LoadFromFile(winPath));
      EXPECT_EQ(image.Picture.Width, c.width);
      EXPECT_EQ(image.Picture.Height, c.height);
      EXPECT_EQ(image.Picture.Pixels.size(), static_cast<size_t>(c.width) * c.height);
      EXPECT_GT(image.Revision, revision);
      // Rows are stored top first without padding: in the 127 wide bitmap, pixel (0, 63) is at
      // index 63 * 127 + 0 = 8001, the start of the last row.
      for (const Pixel &p : c.pixels)
        EXPECT_EQ(image.Picture.Pixels[p.y * image.Picture.Width + p.x], p.argb) << "at " << p.x << "," << p.y;
    } else {
      try {
        image.LoadFromFile(winPath);
        // ADD_FAILURE records the failure without throwing, so the checks that the picture was
        // kept still run.
        ADD_FAILURE() << "loaded";
      } catch (const EPlatformError &e) {
        EXPECT_NE(std::string(e.what()).find(winPath), std::string::npos) << e.what();
      }
      EXPECT_EQ(image.Picture.Width, previous.Width);
      EXPECT_EQ(image.Picture.Height, previous.Height);
      EXPECT_EQ(image.Picture.Pixels, previous.Pixels);
    }
  }
}

// A bitmap or an icon that the file holds less of than its headers promise
// (its header, its colour table, its pixels; an icon's directory, one of its
// images) is a picture that cannot be read, whatever the reader would make
// of the rest; bytes past the promised ones are no damage.
TEST(PictureLoaderTest, PicturesCutShortAreNotRead) {
  struct Case {
    std::string name, bytes;
    bool loads;
  };
  std::vector<Case> cases;
  const struct {
    const char *name;
    // In the rows below: bits per pixel, compression, header size, and whether the top row comes
    // first. Trailing values left out take the defaults of BitmapKind.
    BitmapKind kind;
  } bitmaps[] = {
      {"1 bit", {1}},
      {"4 bits", {4}},
      {"8 bits", {8}},
      {"16 bits", {16}},
      {"24 bits", {24}},
      {"32 bits", {32}},
      {"16 bits, bit fields", {16, 3}},
      {"32 bits, bit fields", {32, 3}},
      {"8 bits run-length encoded", {8, 1}},
      {"4 bits run-length encoded", {4, 2}},
      {"old header, 8 bits", {8, 0, 12}},
      {"old header, 24 bits", {24, 0, 12}},
      {"version 4 header, 24 bits", {24, 0, 108}},
      {"version 5 header, 32 bits, bit fields", {32, 3, 124}},
      {"24 bits, top row first", {24, 0, 40, true}},
  };
  for (const auto &b : bitmaps) {
    BitmapFile file = Bitmap(10, 6, b.kind);
    const std::string &bytes = file.bytes;
    std::string name = std::string("bitmap of ") + b.name;
    cases.push_back({name + ", whole", bytes, true});
    cases.push_back({name + ", bytes after its end", bytes + "trailing", true});
    // The file header takes 14 bytes, so 10 ends inside it.
    cases.push_back({name + ", cut in the file header", bytes.substr(0, 10), false});
    cases.push_back({name + ", cut in the bitmap header", bytes.substr(0, file.tableStart - 2), false});
    // Without a colour table the two offsets are equal, and this cut would only repeat the one in
    // the bitmap header.
    if (file.bitsStart > file.tableStart)
      cases.push_back({name + ", cut in the colour table", bytes.substr(0, file.bitsStart - 2), false});
    cases.push_back({name + ", cut after the bits' first byte", bytes.substr(0, file.bitsStart + 1), false});
    cases.push_back({name + ", its last byte missing", bytes.substr(0, bytes.size() - 1), false});
  }
  for (int bits : {4, 32}) {
    std::string icon = Icon({IconBitmap(32, bits)});
    // An icon starts with a 6 byte header and one 16 byte directory entry, so its image is at 22.
    // The image has a 40 byte header, then 4 bytes per colour up to 8 bits: for 4 bits 4 << 4 =
    // 64, pixels at 126; for 32 bits no table, pixels at 62.
    size_t image = 6 + 16, pixels = image + 40 + (bits <= 8 ? 4 << bits : 0);
    std::string name = "icon of " + std::to_string(bits) + " bits";
    cases.push_back({name + ", whole", icon, true});
    cases.push_back({name + ", bytes after its end", icon + "trailing", true});
    // Past the 6 byte header but inside the single directory entry, which ends at 22.
    cases.push_back({name + ", cut in its directory", icon.substr(0, 12), false});
    cases.push_back({name + ", cut in the image's header", icon.substr(0, image + 20), false});
    // Inside the pixels at both depths: 32 x 32 takes 512 bytes at 4 bits and 4096 at 32 bits.
    cases.push_back({name + ", cut in its pixels", icon.substr(0, pixels + 100), false});
    // The mask follows the pixels, so this icon has all its colours and still must be refused.
    cases.push_back({name + ", its last byte missing", icon.substr(0, icon.size() - 1), false});
  }
  std::string png = Icon({IconPng(32)});
  cases.push_back({"icon of a PNG stream, whole", png, true});
  cases.push_back({"icon of a PNG stream, bytes after its end", png + "trailing", true});
  cases.push_back({"icon of a PNG stream, cut in it", png.substr(0, png.size() / 2), false});
  cases.push_back({"icon of a PNG stream, its last byte missing", png.substr(0, png.size() - 1), false});
  // The image shown, 32 x 32, is whole; the one after it is not.
  std::string several = Icon({IconBitmap(16, 32), IconBitmap(32, 32), IconPng(48)});
  cases.push_back({"icon of three images, whole", several, true});
  cases.push_back({"icon of three images, the last cut", several.substr(0, several.size() - 10), false});
  // An image of 24 or 32 bits may leave its mask out, where its directory
  // entry says so.
  IconImage unmasked = IconBitmap(32, 32);
  // The mask has one bit per pixel: 4 bytes a row, 128 for 32 rows. It is dropped before Icon
  // builds the file, unlike the cuts above, which shorten a finished file and leave its directory
  // promising more.
  unmasked.bytes.resize(unmasked.bytes.size() - RowBytes(32, 1) * 32);
  cases.push_back({"icon of 32 bits without its mask", Icon({unmasked}), true});
  IconImage unmasked4 = IconBitmap(32, 4);
  unmasked4.bytes.resize(unmasked4.bytes.size() - RowBytes(32, 1) * 32);
  cases.push_back({"icon of 4 bits without its mask", Icon({unmasked4}), false});

  TempDir dir;
  dir.Write("previous.ico", ReadFile(std::string(PERAMIRU_FIXTURES) + "/components/colours_16_48_32_32.ico"));
  ScopedDrives drives("C=" + dir.path());
  // One image serves all the cases, so a case has to leave the previous picture in it for the next
  // one.
  TImage image(nullptr);
  image.LoadFromFile("C:\\previous.ico");
  const TPicture previous = image.Picture;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name picks the extension and the expected size, so a new bitmap case must have a
    // name that begins with "bitmap".
    bool bitmap = c.name.starts_with("bitmap");
    std::string name = bitmap ? "p.bmp" : "p.ico";
    dir.Write(name, c.bytes);
    if (c.loads) {
      ASSERT_NO_THROW(image.LoadFromFile("C:\\" + name));
      EXPECT_EQ(image.Picture.Width, bitmap ? 10 : 32);
      EXPECT_EQ(image.Picture.Height, bitmap ? 6 : 32);
      // Puts the old picture back by hand after a good load; otherwise the next failing case would
      // compare the pixels just loaded with those of the icon.
      image.Picture = previous;
      continue;
    }
    try {
      image.LoadFromFile("C:\\" + name);
      ADD_FAILURE() << "loaded";
    } catch (const EPlatformError &e) {
      EXPECT_NE(std::string(e.what()).find("C:\\" + name), std::string::npos) << e.what();
    }
    EXPECT_EQ(image.Picture.Pixels, previous.Pixels);
  }
}

}  // namespace
