/*
 * Turns argv into option letters, their values and operands, by way of getopt_long and a table
 * made from the caller's list. Mistakes go through UsageError, whose 2 becomes the exit status,
 * while -1 tells the caller to go on.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <cstdio>

#include "platform/host/warning.h"

int UsageError(const std::string &problem, const char *usage) {
  if (!problem.empty()) platform::Warn(problem);
  std::fputs(usage, stderr);
  return 2;
}

int ParseCommandLine(int argc, char **argv, const std::vector<CommandLineOption> &options, const char *usage,
                     const char *versionLine, CommandLine &line) {
  // Both lie above any char value, so no option letter can be mistaken for them.
  constexpr int kHelp = 0x100, kVersion = 0x101;
  std::vector<option> table;
  for (const CommandLineOption &given : options)
    table.push_back({given.name, given.takesValue ? required_argument : no_argument, nullptr, given.letter});
  table.push_back({"help", no_argument, nullptr, kHelp});
  table.push_back({"version", no_argument, nullptr, kVersion});
  table.push_back({nullptr, 0, nullptr, 0});
  line = CommandLine();
  opterr = 0;  // the messages name the program, not the path it was started by
  optind = 1;
  // The leading ':' tells a missing value (':') from an unknown option ('?').
  for (int found; (found = getopt_long(argc, argv, ":", table.data(), nullptr)) != -1;) {
    if (found == kHelp) return std::fputs(usage, stdout), 0;
    if (found == kVersion) return std::puts(versionLine), 0;
    if (found == '?') return UsageError("unknown option " + std::string(argv[optind - 1]), usage);
    if (found == ':') return UsageError("option " + std::string(argv[optind - 1]) + " needs a value", usage);
    line.options += static_cast<char>(found);
    // One value is pushed per letter, even an empty one, so both lists share an index, which Value
    // relies on.
    line.values.emplace_back(optarg ? optarg : "");
  }
  for (int i = optind; i < argc; i++) line.operands.emplace_back(argv[i]);
  return -1;
}

const std::string *CommandLine::Value(char letter) const {
  // The last one given wins: options "ww" with values "5" and "7" gives index 1, so "7".
  size_t at = options.rfind(letter);
  return at == std::string::npos ? nullptr : &values[at];
}
