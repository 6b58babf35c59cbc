// Files that change under the window between listing and viewing: gone or
// replaced by something else, grown or shrunk, an archive resized while it
// is being listed. Each ends in the view of what is there now, never in a
// crash or a hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "state/texts.h"
#include "state/viewer_state.h"
#include "tests/support/file_builders.h"
#include "tests/support/hostile_window.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = testing_support::FixturesDir();

// Puts a FIFO where path was.
void MakeFifo(const std::string &path) {
  fs::remove_all(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
}

// Ways a listed file stops being the file it was.
struct ChangeCase {
  const char *name;
  std::function<void(const std::string &host)> change;
};

const std::vector<ChangeCase> &VanishingCases() {
  static const std::vector<ChangeCase> cases = {
      {"removed", [](const std::string &p) { fs::remove(p); }},
      {"replaced by a FIFO", [](const std::string &p) { MakeFifo(p); }},
      {"replaced by a folder", [](const std::string &p) { fs::remove(p), fs::create_directory(p); }},
      {"replaced by a dangling link", [](const std::string &p) { fs::remove(p), fs::create_symlink("nowhere", p); }},
  };
  return cases;
}

TEST_F(HostileTest, FileThatVanishesBetweenListingAndViewing) {
  const std::string good = ReadFile(kFixtures + "/views/pal1.bmp");
  const std::vector<std::string> names = {"note.txt", "page.doc", "pack.lzh", "pic.bmp",
                                          "icon.ICO", "tone.wav", "x.SWP"};
  for (const ChangeCase &c : VanishingCases()) {
    SCOPED_TRACE(c.name);
    dir.Write("shown.bmp", good);
    for (const std::string &name : names) dir.Write(name, "\xD0\xCF" + std::string(3000, 'a'));
    Open();
    ASSERT_EQ(ClickRow("shown.bmp"), "");
    const TPicture before = form()->Image1->Picture;
    for (const std::string &name : names) c.change(dir / name);
    for (const std::string &name : names) {
      SCOPED_TRACE(name);
      std::string messages = ClickRow(name);
      std::string path = "C:\\" + name;
      std::string ending = name.substr(name.size() - 3);
      if (ending == "bmp" || ending == "ICO") {
        EXPECT_NE(messages.find(name), std::string::npos) << messages;
        EXPECT_TRUE(form()->Image1->Visible);
        EXPECT_EQ(form()->Image1->Picture.Pixels, before.Pixels);
        continue;
      }
      EXPECT_EQ(messages, "");
      if (ending == "SWP") {
        EXPECT_EQ(Lines(), std::vector<std::string>{kRefusal});
      } else if (ending == "wav") {
        EXPECT_EQ(Lines(), (std::vector<std::string>{path + "\n\n\n", "", kSoundNotice}));
      } else {
        EXPECT_EQ(Lines(), (std::vector<std::string>{path, kRefusal}));
      }
      EXPECT_EQ(CurrentFile, nullptr);
    }
    EXPECT_EQ(List(), "");
    ASSERT_EQ(Lines().size(), names.size() + 2);
    // Every row but the picture still there, row 5, says it cannot be opened.
    const std::pair<int, std::string> refused[] = {
        {0, "0 icon.ICO" + std::string(15, ' ') + kRefusal}, {1, "1 note.txt" + std::string(15, ' ') + kRefusal},
        {2, "2 pack.lzh" + std::string(15, ' ') + kRefusal}, {3, "3 page.doc" + std::string(15, ' ') + kRefusal},
        {4, "4 pic.bmp" + std::string(16, ' ') + kRefusal},  {6, "6 tone.wav" + std::string(15, ' ') + kRefusal},
        {7, "7 x.SWP" + std::string(18, ' ') + kRefusal},
    };
    for (const auto &[row, line] : refused) EXPECT_EQ(Lines()[row + 1], line) << row;
    window.reset();
    for (const std::string &name : names) fs::remove_all(dir / name);
  }
}

TEST_F(HostileTest, FileThatGrowsOrShrinksBetweenListingAndViewing) {
  struct Case {
    const char *name;
    std::string before, after;
    std::vector<std::string> lines;  // what viewing it then shows, after the path
    std::string listed;              // its line of the listing; none for an archive
  };
  const std::string big(1 << 20, 'g');
  const std::vector<Case> cases = {
      {"grows.txt",
       "short",
       big,
       {" ", std::string(1999, 'g') + ".*"},
       "3 grows.txt" + std::string(14, ' ') + std::string(199, 'g') + ".*"},
      {"shrinks.txt",
       std::string(5000, 's'),
       "ab",
       {" ", "ab" + std::string(1998, '.') + "*"},
       "5 shrinks.txt" + std::string(12, ' ') + "ab" + std::string(198, '.') + "*"},
      {"emptied.txt",
       std::string(5000, 's'),
       "",
       {" ", std::string(2000, '.') + "*"},
       "1 emptied.txt" + std::string(12, ' ') + std::string(200, '.') + "*"},
      {"grows.lzh",
       LzhMember("one.txt"),
       LzhMember("one.txt") + std::string(10000, '\0') + LzhMember("two.txt"),
       {"    one.txt", "    two.txt"},
       ""},
      {"shrinks.lzh", LzhMember("one.txt") + LzhMember("two.txt"), LzhMember("one.txt"), {"    one.txt"}, ""},
      {"emptied.lzh", LzhMember("one.txt"), "", {}, ""},
  };
  for (const Case &c : cases) dir.Write(c.name, c.before);
  Open();
  for (const Case &c : cases) dir.Write(c.name, c.after);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClickRow(c.name), "");
    std::vector<std::string> lines = Lines();
    bool archive = std::string(c.name).find(".lzh") != std::string::npos;
    if (!archive) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0], std::string("C:\\") + c.name);
      lines.erase(lines.begin());
    } else {
      // The listing's members, without the lines that carry no name.
      std::vector<std::string> members;
      for (const std::string &line : lines)
        if (line.rfind("    ", 0) == 0) members.push_back(line);
      lines = members;
    }
    EXPECT_EQ(lines, c.lines);
  }
  EXPECT_EQ(List(), "");
  for (int row = 0; row < form()->FileListBox1->Count(); row++) {
    const std::string &name = form()->FileListBox1->Items()[row];
    for (const Case &c : cases)
      if (name == c.name && !c.listed.empty()) {
        EXPECT_EQ(Lines()[row + 1], c.listed);
      }
  }
}

// The archive changes size over and over while it is being listed: every
// listing holds only names the archive ever had, each line whole.
TEST_F(HostileTest, ArchiveResizedWhileItIsListed) {
  std::string archive;
  for (int i = 0; i < 200; i++) archive += LzhMember("member" + std::to_string(i) + ".txt") + std::string(97, 'z');
  dir.Write("moving.lzh", archive);
  Open();
  std::atomic<bool> stop = false;
  std::thread resizer([&] {
    for (off_t size = 0; !stop; size = (size + 4093) % static_cast<off_t>(archive.size())) {
      if (truncate((dir / "moving.lzh").c_str(), size) != 0) break;
      int fd = open((dir / "moving.lzh").c_str(), O_WRONLY);
      if (fd < 0) break;
      (void)!pwrite(fd, archive.data(), archive.size(), 0);
      close(fd);
    }
  });
  for (int run = 0; run < 200; run++) {
    EXPECT_EQ(ClickRow("moving.lzh"), "");
    for (const std::string &line : Lines()) {
      if (line.rfind("    member", 0) != 0) continue;
      // A header the resize cut may lose the end of its name, never more.
      ASSERT_NE(archive.find(line.substr(4)), std::string::npos) << line;
    }
  }
  stop = true;
  resizer.join();
}

}  // namespace
