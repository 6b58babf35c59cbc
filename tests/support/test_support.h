// Helpers the suites share: temporary folder trees, a drive map over them,
// the working directory, and the viewer state as at process start.
#pragma once

#include <memory>
#include <string>

namespace testing_support {

// Descriptors the sanitizers' runtime opens on its own: it tells whether
// memory can be read through a pipe, and with no room for one it takes
// every object it checks for a broken one. A test that sets a low limit of
// open descriptors adds these.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRuntimeDescriptors = 2;
#else
constexpr int kRuntimeDescriptors = 0;
#endif

// Where the suites find the sources (their fixtures, the FUSE fixture's
// script) and the build (the programs, their modules and data): where they
// were when the suite was built, or where tests/as_a_user.sh copied them
// for a user who could not reach them there (PERAMIRU_TEST_SOURCE_DIR,
// PERAMIRU_TEST_BINARY_DIR). The suites that run as a user find them here.
const std::string &SourceDir();
const std::string &BinaryDir();
// The fixtures' folder, tests/fixtures of the sources.
const std::string &FixturesDir();

// A fresh folder under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }
  // Host path of a relative name inside the folder.
  std::string operator/(const std::string &relative) const { return path_ + "/" + relative; }
  // Writes a file (creating its folders) and returns its host path.
  std::string Write(const std::string &relative, const std::string &bytes) const;
  std::string MakeDir(const std::string &relative) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string &hostPath);

// `unit` written `times` times.
std::string Repeat(const std::string &unit, int times);

// Sets an environment variable for the scope; restores it, or its absence,
// at the end.
class ScopedEnv {
 public:
  ScopedEnv(const std::string &name, const std::string &value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  std::string name_, previous_;
  bool hadPrevious_ = false;
};

// Sets PERAMIRU_DRIVES for the scope and reloads the drive map; restores
// the previous map at the end.
class ScopedDrives {
 public:
  explicit ScopedDrives(const std::string &setting);
  ~ScopedDrives();

 private:
  std::unique_ptr<ScopedEnv> setting_;
};

// Changes the host's working directory for the scope.
class ScopedHostDir {
 public:
  explicit ScopedHostDir(const std::string &hostPath);
  ~ScopedHostDir();

 private:
  std::string previous_;
};

// Resets every variable of the viewer state to its value at process start.
void ResetViewerState();

}  // namespace testing_support
