/*
 * Gives the suites scoped changes to process-wide state: temporary folders, environment variables,
 * the drive map, the working directory and the viewer's globals. Each scoped class saves or makes
 * something in its constructor and undoes it in its destructor, so nested scopes must end in
 * reverse order. ResetViewerState has no such undo; it simply puts the globals back to empty
 * values.
 */
#include "tests/support/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/files/file_streams.h"
#include "platform/win/drive_map.h"
#include "state/viewer_state.h"

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// A folder named in the environment, or the one the suite was built with.
std::string FolderSetting(const char *name, const char *built) {
  const char *moved = std::getenv(name);
  // A variable set to an empty string counts as unset. The callers keep the result in a static, so
  // a change after the first call has no effect.
  return moved && *moved ? moved : built;
}

}  // namespace

const std::string &SourceDir() {
  static const std::string folder = FolderSetting("PERAMIRU_TEST_SOURCE_DIR", PERAMIRU_SOURCE_DIR);
  return folder;
}

const std::string &BinaryDir() {
  static const std::string folder = FolderSetting("PERAMIRU_TEST_BINARY_DIR", PERAMIRU_BINARY_DIR);
  return folder;
}

const std::string &FixturesDir() {
  static const std::string folder = SourceDir() + "/tests/fixtures";
  return folder;
}

TempDir::TempDir() {
  // A writable array, because mkdtemp puts the chosen name in place of the X's.
  char pattern[] = "/tmp/peramiru-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give back rights a test took away, so that everything can go.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so the second test keeps the rights of a link's target outside
    // the tree unchanged. A folder gets its rights back here before the iterator's next step tries
    // to enter it.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string &relative, const std::string &bytes) const {
  std::string full = *this / relative;
  fs::create_directories(fs::path(full).parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the path is returned.
  std::ofstream(full, std::ios::binary) << bytes;
  return full;
}

std::string TempDir::MakeDir(const std::string &relative) const {
  std::string full = *this / relative;
  fs::create_directories(full);
  return full;
}

std::string ReadFile(const std::string &hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Repeat(const std::string &unit, int times) {
  std::string out;
  for (int i = 0; i < times; i++) out += unit;
  return out;
}

ScopedEnv::ScopedEnv(const std::string &name, const std::string &value) : name_(name) {
  // Copied at once, since the setenv below may invalidate the pointer getenv gave.
  if (const char *old = std::getenv(name.c_str())) previous_ = old, hadPrevious_ = true;
  setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (hadPrevious_)
    setenv(name_.c_str(), previous_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedDrives::ScopedDrives(const std::string &setting)
    : setting_(std::make_unique<ScopedEnv>("PERAMIRU_DRIVES", setting)) {
  platform::ReloadDrives();
}

ScopedDrives::~ScopedDrives() {
  // Restores the variable before the reload reads it; left to the member's own destructor, that
  // would happen only after the reload.
  setting_.reset();
  platform::ReloadDrives();
}

ScopedHostDir::ScopedHostDir(const std::string &hostPath) : previous_(fs::current_path().string()) {
  fs::current_path(hostPath);
}

ScopedHostDir::~ScopedHostDir() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

void ResetViewerState() {
  // The stream is closed while its pointer is still known, so a test that stopped halfway doesn't
  // leak it into the next.
  if (CurrentFile) CloseStream(CurrentFile);
  CurrentFile = nullptr;
  FilePath.clear(), WorkText.clear(), FolderPath.clear(), LastDrive.clear();
  for (auto &row : UnicodeCodes) row.clear();
  for (auto &row : SjisCodes) row.clear();
  HexDigit.clear(), HexCode.clear();
  DriveProbe = ViewShown = DocDone = TableIndex = RtfPos = 0;
  for (auto &b : DocBuffer) b = 0;
  CodeHigh = CodeLow = Nibble = 0;
  Form1 = nullptr;
}

}  // namespace testing_support
