// Program start: the command line, the application object, the main window,
// the message loop.
//
//   peramiru [--help] [--version] [FOLDER | FILE]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/main_form.h"
#include "app/start_place.h"
#include "app/start_up.h"
#include "platform/files/folders.h"
#include "platform/host/descriptors.h"
#include "platform/host/threads.h"
#include "platform/host/warning.h"
#include "platform/qt/application_view.h"
#include "platform/qt/display_probes.h"
#include "platform/win/current_folder.h"
#include "platform/win/error.h"

namespace {

constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: peramiru [--help] [--version] [FOLDER | FILE]\n"
    "  FOLDER     start in this folder (the current directory when none is given)\n"
    "  FILE       start in its folder, with the file chosen and viewed\n"
    "  --version  print the version\n"
    "  --help     print this text\n";

// Why the window cannot be shown here and how to get a display, in one
// line: naming the display settings that do not answer, if any.
std::string NoDisplayMessage() {
  std::string named;
  for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
    const char *value = std::getenv(name);
    if (value && *value) named += (named.empty() ? "" : ", ") + std::string(name) + "=" + value;
  }
  std::string why =
      named.empty() ? "this session has none (no DISPLAY or WAYLAND_DISPLAY)" : "none answers (" + named + ")";
  return "the window needs a display, and " + why +
         "; start it under a virtual X server with xvfb-run peramiru (Debian package xvfb), or with "
         "QT_QPA_PLATFORM=offscreen";
}

}  // namespace

int main(int argc, char **argv) {
  CommandLine line;
  if (int status = ParseCommandLine(argc, argv, {}, kUsage, "peramiru " PERAMIRU_VERSION, line); status >= 0)
    return status;
  if (line.operands.size() > 1) return platform::Warn("one folder or file at a time"), kExitUsage;
  const std::string given = line.operands.empty() ? std::string() : line.operands[0];

  StartPlace place;
  if (!line.operands.empty()) {
    std::string problem = FindStartPlace(given, place);
    if (!problem.empty()) return platform::Warn(given + ": " + problem), kExitUsage;
  }
  // Qt and GLib end the process where a descriptor they need is refused:
  // the window starts only with room for those it takes.
  const unsigned needed = platform::qt::DescriptorsNeeded();
  if (unsigned free = platform::FreeDescriptors(needed); free < needed) {
    const unsigned long limit = platform::DescriptorLimit(), wanted = limit - free + needed;
    return platform::Warn("too few file descriptors: the limit of open files is " + std::to_string(limit) +
                          " (ulimit -n), and the window needs " + std::to_string(wanted) +
                          "; peramiru-cat shows the same views with fewer"),
           1;
  }
  if (!platform::qt::CanShowWindows()) return platform::Warn(NoDisplayMessage()), 1;
  // The window's toolkit reads the display and fills large areas on threads
  // of its own, and waits for them: without threads it would hang.
  if (int why = 0; !platform::CanStartAThread(why))
    return platform::Warn(std::string("the system refuses this program new threads (") + std::strerror(why) +
                          "), which the window needs to read the display and draw; "
                          "peramiru-cat shows the same views without them"),
           1;

  // The window starts in the place's folder, as it starts in its current
  // directory.
  if (!place.WinFolder.empty()) {
    std::string why = EnterStartFolder(place);
    if (!why.empty()) return platform::Warn(given + ": " + why), kExitUsage;
  }

  try {
    // The start folder is read and listed on a thread of its own while the
    // window is made. It starts once Qt has started the threads it keeps,
    // so that under a limit of threads it is this one that is refused.
    platform::qt::BindApplicationView();
    Application->Initialize();
    platform::ListFolderAhead(GetCurrentDir());
    CreateMainForm();
    Application->AfterShow = [&place] { SelectStartFile(place); };
    Application->Run();
  } catch (const EPlatformError &e) {
    Application->ShowException(e);
  }
  return 0;
}
