// The read-only audit of peramiru-cat: run over every entry of a tree
// holding every kind of file, it must leave the tree exactly as it was, and
// under strace it must open nothing for writing and create, rename or
// remove nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cat_runner.h"
#include "tests/support/read_only_audit.h"

using namespace testing_support;
using robustness::CatResult;
using robustness::RunCat;

namespace {

namespace fs = std::filesystem;

class ReadOnlyAudit : public ReadOnlyAuditTree {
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
};

TEST_F(ReadOnlyAudit, PeramiruCatOverEveryEntryChangesNothing) {
  Snapshot before = TakeSnapshot(tree.root);
  ASSERT_GT(before.size(), 30u);
  for (const auto &args : CatRuns(before)) {
    SCOPED_TRACE(args.back());
    CheckRun(args, RunCat(args, tree.root, tree.root));
  }
  ExpectUnchanged(before, TakeSnapshot(tree.root));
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
  Snapshot before = TakeSnapshot(tree.root);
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
  ExpectUnchanged(before, TakeSnapshot(tree.root));
}

}  // namespace
