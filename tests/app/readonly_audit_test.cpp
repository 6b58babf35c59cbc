// The read-only audit: peramiru-cat over every entry of a tree holding every
// kind of file, and a headless session that walks every folder, views every
// file and lists every folder, must leave the tree exactly as it was; under
// strace, peramiru-cat must open nothing for writing and create, rename or
// remove nothing.
#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/form.h"
#include "tests/support/cat_runner.h"
#include "tests/support/file_builders.h"
#include "tests/support/headless_window.h"

using namespace testing_support;
using robustness::CatResult;
using robustness::RunCat;

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = PERAMIRU_FIXTURES;

// What the audit remembers of one entry of the tree.
struct EntryState {
  mode_t mode = 0;  // type and rights
  off_t size = 0;
  timespec mtime{}, ctime{};
  std::string content;  // a regular file's hash, or a link's target
  bool operator==(const EntryState &o) const {
    return mode == o.mode && size == o.size && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec && content == o.content;
  }
};

std::string Describe(const EntryState &e) {
  std::ostringstream out;
  out << "mode " << std::oct << e.mode << std::dec << " size " << e.size << " mtime " << e.mtime.tv_sec << "."
      << e.mtime.tv_nsec << " ctime " << e.ctime.tv_sec << "." << e.ctime.tv_nsec << " content " << e.content;
  return out.str();
}

// FNV-1a over a file's bytes, read without following links and without
// waiting on anything but a regular file.
std::string HashOf(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "unopened";
  uint64_t hash = 1469598103934665603ull;
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    for (ssize_t i = 0; i < got; i++) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
  close(fd);
  return std::to_string(hash);
}

using Snapshot = std::map<std::string, EntryState>;

Snapshot *gSnapshot = nullptr;
std::string gSnapshotRoot;

int Record(const char *path, const struct stat *info, int, FTW *) {
  EntryState e;
  e.mode = info->st_mode;
  e.size = info->st_size;
  e.mtime = info->st_mtim;
  e.ctime = info->st_ctim;
  if (S_ISREG(info->st_mode)) e.content = HashOf(path);
  if (S_ISLNK(info->st_mode)) {
    char target[4096];
    ssize_t n = readlink(path, target, sizeof target);
    e.content = n < 0 ? "?" : std::string(target, n);
  }
  (*gSnapshot)[std::string(path).substr(gSnapshotRoot.size())] = e;
  return 0;
}

// Every entry below root (root itself as ""), links not followed.
Snapshot Take(const std::string &root) {
  Snapshot snapshot;
  gSnapshot = &snapshot;
  gSnapshotRoot = root;
  nftw(root.c_str(), Record, 32, FTW_PHYS);
  gSnapshot = nullptr;
  return snapshot;
}

void ExpectUnchanged(const Snapshot &before, const Snapshot &after) {
  for (const auto &[path, state] : before) {
    auto it = after.find(path);
    if (it == after.end()) {
      ADD_FAILURE() << "removed or renamed: " << path;
    } else if (!(it->second == state)) {
      ADD_FAILURE() << "changed: " << path << "\n  before " << Describe(state) << "\n  after  " << Describe(it->second);
    }
  }
  for (const auto &[path, state] : after)
    if (!before.count(path)) ADD_FAILURE() << "created: " << path;
}

std::string Fixture(const std::string &relative) { return ReadFile(kFixtures + "/" + relative); }

// The three kinds of DOC file by their first two bytes, padded past the
// reader's 4000-byte block.
std::string CompoundDoc() {
  std::string bytes = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  for (int i = 0; bytes.size() < 9000; i++) bytes += static_cast<char>("Aa\x82\xa0 \0\r\n"[i % 8]);
  return bytes;
}
std::string PairsDoc() {
  std::string bytes = "\x94\xA6";
  for (int i = 0; bytes.size() < 9000; i++) bytes += static_cast<char>(i % 2 ? 0 : 'a' + i % 26);
  return bytes;
}
std::string RtfDoc() {
  return "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0 x;}}\\pard\\plain \\'82\\'a0 text\\par\\plain more}";
}

// A tree with every kind of entry the viewer can meet. Returns the folders'
// count and the regular files' count, links to them included.
struct Tree {
  explicit Tree(const TempDir &dir) : root(dir.path()) {
    dir.Write("notes.txt", "plain \x93\xfa\x96\x7b text\r\nsecond line\n");
    dir.Write("empty.txt", "");
    dir.Write("page.SWP", "swap");
    dir.Write("lower.swp", "swap");
    dir.Write("pal1.bmp", Fixture("views/pal1.bmp"));
    dir.Write("damaged.BMP", Fixture("views/badbitcount.bmp"));
    dir.Write("smile.ico", Fixture("views/smile.ico"));
    dir.Write("pop.wav", Fixture("cli/pop.wav"));
    dir.Write("empty.WAV", "");
    dir.Write("compound.doc", CompoundDoc());
    dir.Write("pairs.DOC", PairsDoc());
    dir.Write("rich.doc", RtfDoc());
    dir.Write("other.doc", "not a document of any kind");
    dir.Write("archive.lzh", LzhMember("first.txt") + LzhMember("second.txt") + '\0');
    dir.Write("locked.txt", "no rights");
    chmod((dir / "locked.txt").c_str(), 0);
    mkfifo((dir / "fifo.txt").c_str(), 0644);
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    fs::create_symlink("self.txt", dir / "self.txt");
    fs::create_symlink("nowhere.txt", dir / "dangling.txt");
    fs::create_symlink("notes.txt", dir / "alias.txt");
    dir.Write(".hidden", "left out of the list");
    dir.Write("sub/inner.txt", "inner");
    dir.Write("sub/deeper/INNER.DOC", "x");
    dir.Write("sub/deeper/b.LZH", LzhMember("b.txt"));
    dir.Write("WINDOWS/SYSTEM.SWP", "swap");
    dir.Write("WINDOWS/sys.txt", "system");
    dir.MakeDir("empty-folder");
    fs::create_symlink("sub", dir / "linkdir");
    dir.Write("closed/inside.txt", "inside");
    chmod((dir / "closed").c_str(), 0);
  }
  std::string root;
};

class ReadOnlyAudit : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(robustness::kCatProgram)) << robustness::kCatProgram; }

  // Every entry of the tree, as peramiru-cat is given it: files by path,
  // folders with --lines.
  std::vector<std::vector<std::string>> CatRuns(const Snapshot &snapshot) const {
    std::vector<std::vector<std::string>> runs;
    for (const auto &[relative, state] : snapshot) {
      std::string path = tree.root + relative;
      if (S_ISDIR(state.mode)) {
        runs.push_back({"--lines", relative.empty() ? tree.root : path});
      } else {
        runs.push_back({path});
      }
      // Links to folders are also listed as folders.
      struct stat info;
      if (S_ISLNK(state.mode) && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        runs.push_back({"--lines", path});
    }
    return runs;
  }

  void CheckRun(const std::vector<std::string> &args, const CatResult &r) const {
    std::string what = args.back();
    EXPECT_FALSE(r.hung) << what;
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << what << ": exit " << r.exitCode << "\n" << r.err;
    EXPECT_FALSE(r.SanitizerReport()) << what << "\n" << r.err;
    if (r.exitCode == 1) {
      EXPECT_NE(r.err.find("peramiru-cat: "), std::string::npos) << what << "\n" << r.err;
    }
  }

  TempDir dir;
  Tree tree{dir};
};

TEST_F(ReadOnlyAudit, PeramiruCatOverEveryEntryChangesNothing) {
  Snapshot before = Take(tree.root);
  ASSERT_GT(before.size(), 30u);
  for (const auto &args : CatRuns(before)) {
    SCOPED_TRACE(args.back());
    CheckRun(args, RunCat(args, tree.root, tree.root));
  }
  ExpectUnchanged(before, Take(tree.root));
}

// The window's models headless: the chooser, then every folder the tree
// shows, every file row of each, and the listing of each.
TEST_F(ReadOnlyAudit, HeadlessSessionWalkingTheWholeTreeChangesNothing) {
  Snapshot before = Take(tree.root);
  ScopedDrives drives("C=" + tree.root);
  HeadlessWindow window(tree.root);
  TForm1 *form = window.form();
  testing::internal::CaptureStderr();
  Application->Dispatch([&] { form->DriveComboBox1->FillList(); });
  Application->Dispatch([&] { form->DriveComboBox1->SetDrive('c'); });

  std::vector<std::string> pending = {"C:\\"};
  std::set<std::string> walked;
  int rowsViewed = 0;
  while (!pending.empty()) {
    std::string folder = pending.back();
    pending.pop_back();
    if (!walked.insert(folder).second) continue;
    Application->Dispatch([&] { form->DirectoryListBox1->SetDirectory(folder); });
    if (form->DirectoryListBox1->Directory() != folder) {
      // Only a folder without rights may refuse, and only to a user other
      // than root.
      EXPECT_NE(geteuid(), 0u) << folder;
      continue;
    }
    for (int row = 0; row < form->FileListBox1->Count(); row++, rowsViewed++)
      Application->Dispatch([&] { form->FileListBox1->UserSelect(row); });
    Application->Dispatch([&] { form->KL1->Click(); });
    EXPECT_EQ(form->Memo1->Lines.size(), static_cast<size_t>(form->FileListBox1->Count()) + 1 -
                                             (folder == "C:\\WINDOWS" ? 1 : 0))
        << folder;
    int level = 0;
    for (const auto &row : form->DirectoryListBox1->Rows)
      if (row.Open) level = row.Level;
    for (const auto &row : form->DirectoryListBox1->Rows)
      if (!row.Open && row.Level == level + 1) pending.push_back(row.Path);
  }
  std::string messages = testing::internal::GetCapturedStderr();
  // Folders: the root, sub, sub\deeper, WINDOWS, empty-folder, closed and
  // the link to sub with its own subfolder.
  EXPECT_EQ(walked.size(), 8u) << messages;
  EXPECT_GE(rowsViewed, 20);
  EXPECT_EQ(window.SoundsPlayed.size(), 2u);  // pop.wav and empty.WAV
  ExpectUnchanged(before, Take(tree.root));
}

// A call of strace's log: "PID name(arguments) = result", possibly split
// into "<unfinished ...>" and "<... name resumed>" halves.
struct TracedCall {
  std::string name, line;
};

std::vector<TracedCall> TracedCalls(const std::string &log) {
  std::vector<TracedCall> calls;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find_first_not_of("0123456789 ");  // the process id
    if (at == std::string::npos) continue;
    size_t end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", at);
    // Resumed halves, signals and exits carry no call's arguments.
    if (end == at || end == std::string::npos || line[end] != '(') continue;
    calls.push_back({line.substr(at, end - at), line});
  }
  return calls;
}

// The flags argument of an open call, with its path's quoted text taken out
// so that a name cannot look like a flag.
std::string WithoutQuotedText(const std::string &line) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); i++) {
    if (quoted && line[i] == '\\') {
      i++;
      continue;
    }
    if (line[i] == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted) out += line[i];
  }
  return out;
}

bool StraceWorks() {
  int status = std::system("strace -f -o /dev/null true >/dev/null 2>&1");
  return status == 0;
}

TEST_F(ReadOnlyAudit, PeramiruCatOpensNothingForWritingUnderStrace) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  Snapshot before = Take(tree.root);
  TempDir logs;
  // LeakSanitizer cannot work under a tracer; leaks are looked for by the
  // runs without it.
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  std::vector<std::string> env = {"ASAN_OPTIONS=" + asan + (asan.empty() ? "" : ":") + "detect_leaks=0"};
  int runs = 0;
  for (const auto &args : CatRuns(before)) {
    SCOPED_TRACE(args.back());
    std::string log = logs / ("trace" + std::to_string(runs++));
    CatResult r = RunCat(args, tree.root, tree.root,
                         {"strace", "-f", "-qq", "-e",
                          "trace=open,openat,openat2,creat,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,"
                          "truncate,ftruncate",
                          "-o", log},
                         env);
    CheckRun(args, r);
    std::vector<TracedCall> calls = TracedCalls(ReadFile(log));
    EXPECT_FALSE(calls.empty()) << "nothing traced";
    for (const TracedCall &c : calls) {
      if (c.name == "open" || c.name == "openat" || c.name == "openat2") {
        std::string flags = WithoutQuotedText(c.line);
        for (const char *bad : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC"})
          EXPECT_EQ(flags.find(bad), std::string::npos) << c.line;
      } else {
        ADD_FAILURE() << "called: " << c.line;
      }
    }
  }
  ExpectUnchanged(before, Take(tree.root));
}

}  // namespace
