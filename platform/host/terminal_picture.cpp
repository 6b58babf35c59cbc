// The terminal's size from its window size ioctl, the module's entry point
// given the process's environment.
#include "platform/host/terminal_picture.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/host/module_loader.h"
#include "platform/host/terminal_picture_module.h"
#include "platform/host/threads.h"

extern char **environ;

namespace platform {
namespace {

constexpr int kCellWidth = 10, kCellHeight = 20;

// The window size of standard output's terminal, else of the controlling
// terminal (a file manager reads its previewer's output through a pipe,
// but the previewer still runs in the manager's terminal).
bool WindowSize(winsize &size) {
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return true;
  int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  bool known = ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
  close(tty);
  return known;
}

void Append(void *context, const char *bytes, size_t length) {
  static_cast<std::string *>(context)->append(bytes, length);
}

// libchafa draws on threads of its own: as many as the layer may run
// beside the calling thread, and that one; on the calling thread alone
// where the system refuses a thread now, as its thread pool, unable to
// start one, would never do its work.
int DrawingThreads() {
  unsigned beside = ThreadsBeside();
  int why = 0;
  if (beside == 0 || !CanStartAThread(why)) return 1;
  return static_cast<int>(std::min(beside, 63u)) + 1;
}

int Clamped(long value) { return value > INT_MAX ? INT_MAX : static_cast<int>(value); }

}  // namespace

bool TerminalCells(long &columns, long &rows) {
  winsize size{};
  if (!WindowSize(size) || size.ws_row == 0) return false;
  columns = size.ws_col, rows = size.ws_row;
  return true;
}

bool DrawForTerminal(const uint32_t *pixels, int width, int height, PictureProtocol protocol, long columns, long rows,
                     std::string &out) {
  auto draw = reinterpret_cast<DrawPictureFunction>(ModuleSymbol(kTerminalPictureModule, kDrawPictureSymbol));
  if (!draw) return false;
  int cellWidth = kCellWidth, cellHeight = kCellHeight;
  winsize size{};
  if (WindowSize(size) && size.ws_xpixel > 0 && size.ws_ypixel > 0 && size.ws_row > 0) {
    cellWidth = size.ws_xpixel / size.ws_col, cellHeight = size.ws_ypixel / size.ws_row;
    if (cellWidth == 0 || cellHeight == 0) cellWidth = kCellWidth, cellHeight = kCellHeight;
  }
  int mode = protocol == PictureProtocol::kKitty     ? kDrawKitty
             : protocol == PictureProtocol::kSixel   ? kDrawSixel
             : protocol == PictureProtocol::kSymbols ? kDrawSymbols
                                                     : kDrawChosen;
  return draw(pixels, width, height, mode, environ, Clamped(columns), Clamped(rows), cellWidth, cellHeight,
              DrawingThreads(), Append, &out) >= 0;
}

}  // namespace platform
