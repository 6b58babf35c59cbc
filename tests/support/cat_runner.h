// What the suites that run peramiru-cat share: the program run in a child
// process (optionally under another program such as strace), a guard against
// hangs, and the lines of its raw output.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

extern char **environ;

namespace robustness {

inline const std::string kCatProgram = testing_support::BinaryDir() + "/cli/peramiru-cat";

// A child that has not ended after this long is taken as hung, killed, and
// the case fails. Generous: it only tells a hang from a slow machine.
constexpr int kHangSeconds = 60;

struct CatResult {
  int exitCode = -1;  // -1: killed or ended by a signal
  bool hung = false;
  std::string out, err;
  double seconds = 0;
  // Whether a sanitizer wrote a report (its exit code alone looks like a
  // failure of the program's own).
  bool SanitizerReport() const {
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos;
  }
};

// Runs `prefix...` program `args...` in the host folder cwd with drive C
// over driveRoot; stdin is /dev/null, stdout and stderr are files of a
// folder of their own. extraEnv entries ("NAME=value") replace the
// environment's, and "NAME" alone takes NAME out of it.
inline CatResult RunProgram(const std::string &program, const std::vector<std::string> &args, const std::string &cwd,
                            const std::string &driveRoot, const std::vector<std::string> &prefix = {},
                            const std::vector<std::string> &extraEnv = {}) {
  testing_support::TempDir capture;
  std::string outPath = capture / "out", errPath = capture / "err";

  std::vector<std::string> mine = extraEnv, envText;
  mine.push_back("PERAMIRU_DRIVES=C=" + driveRoot);
  for (const std::string &entry : mine)
    if (entry.find('=') != std::string::npos) envText.push_back(entry);
  for (char **e = environ; *e; e++) {
    bool replaced = false;
    for (const std::string &entry : mine) {
      std::string name = entry.substr(0, entry.find('=')) + "=";
      if (std::strncmp(*e, name.c_str(), name.size()) == 0) replaced = true;
    }
    if (!replaced) envText.push_back(*e);
  }
  std::vector<std::string> argText = prefix;
  argText.push_back(program);
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char *> envp, argv;
  for (auto &e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto &a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);

  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    // The program gets the standard streams alone, as from a shell.
    close_range(3, ~0U, 0);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  CatResult result;
  if (pid < 0) return result;
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(kHangSeconds)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!result.hung && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = testing_support::ReadFile(outPath);
  result.err = testing_support::ReadFile(errPath);
  return result;
}

// Runs `prefix...` peramiru-cat `args...`, as RunProgram runs a program.
inline CatResult RunCat(const std::vector<std::string> &args, const std::string &cwd, const std::string &driveRoot,
                        const std::vector<std::string> &prefix = {}, const std::vector<std::string> &extraEnv = {}) {
  return RunProgram(kCatProgram, args, cwd, driveRoot, prefix, extraEnv);
}

// The lines of a --raw output, each of which must end in CR LF.
inline std::vector<std::string> RawLines(const std::string &out) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = out.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(out.substr(start, at - start));
  EXPECT_EQ(start, out.size()) << "output does not end in CR LF";
  return lines;
}

}  // namespace robustness
