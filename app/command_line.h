// The two programs' command lines: GNU long options read with getopt_long,
// --help and --version for both, and the usage told on a mistake.
#pragma once

#include <string>
#include <vector>

// An option, "--name", given back as `letter`; one that takes a value is
// written "--name=VALUE" or "--name VALUE".
struct CommandLineOption {
  const char *name;
  char letter;
  bool takesValue = false;
};

// What a command line asked for.
struct CommandLine {
  std::string options;                // the letters of the options given, in order
  std::vector<std::string> values;    // beside each letter, its value ("" for none)
  std::vector<std::string> operands;  // the rest, in order

  // The value last given to the option `letter`, or null when none was.
  const std::string *Value(char letter) const;
};

// Reads argv by `options`, --help and --version. Returns -1 to go on, with
// `line` filled; else the exit status: 0 once --help has printed `usage` to
// stdout or --version `versionLine`, 2 once an unknown option has been
// named on stderr with the usage.
int ParseCommandLine(int argc, char **argv, const std::vector<CommandLineOption> &options, const char *usage,
                     const char *versionLine, CommandLine &line);

// Names a mistake in the command line on stderr (none when `problem` is
// empty), then the usage; returns the exit status of a usage error, 2.
int UsageError(const std::string &problem, const char *usage);
