// The picture pane's picture through the terminal picture module.
#include "cli/picture_output.h"

#include <cstdio>

#include "app/main_form.h"
#include "platform/host/terminal_picture.h"
#include "platform/host/warning.h"
#include "state/viewer_state.h"

namespace {

// Stands in for a negative side of the box when TerminalCells leaves its arguments unchanged.
constexpr long kColumns = 80, kRows = 24;

struct Named {
  const char *name;
  PictureChoice choice;
};
constexpr Named kChoices[] = {{"none", PictureChoice::kNone},
                              {"auto", PictureChoice::kChosen},
                              {"kitty", PictureChoice::kKitty},
                              {"sixel", PictureChoice::kSixel},
                              {"symbols", PictureChoice::kSymbols}};

// Both kChosen and kNone land in the default, but DrawShownPicture returns before it asks about
// kNone.
platform::PictureProtocol ProtocolOf(PictureChoice choice) {
  switch (choice) {
    case PictureChoice::kKitty: return platform::PictureProtocol::kKitty;
    case PictureChoice::kSixel: return platform::PictureProtocol::kSixel;
    case PictureChoice::kSymbols: return platform::PictureProtocol::kSymbols;
    default: return platform::PictureProtocol::kChosen;
  }
}

}  // namespace

// Matches the whole name, case included: "Kitty" gives false. On false, `choice` keeps the value
// the caller put in it.
bool ReadPictureOption(const std::string &value, PictureChoice &choice) {
  for (const Named &known : kChoices)
    if (value == known.name) return choice = known.choice, true;
  return false;
}

bool DrawShownPicture(PictureChoice choice, long columns, long rows) {
  const TImage &image = *Form1->Image1;
  if (choice == PictureChoice::kNone || !image.Visible || image.Picture.Empty()) return true;
  long terminalColumns = kColumns, terminalRows = kRows;
  // Each side is replaced on its own: with columns 40, rows -1 and a terminal of 100 x 30 cells,
  // the box is 40 x 30.
  if (columns < 0 || rows < 0) platform::TerminalCells(terminalColumns, terminalRows);
  if (columns < 0) columns = terminalColumns;
  if (rows < 0) rows = terminalRows;
  // Tested after the negative sides are filled in, so a zero from either source ends here without
  // loading the module.
  if (columns == 0 || rows == 0) return true;  // a box with no room
  std::string drawn;
  if (!platform::DrawForTerminal(image.Picture.Pixels.data(), image.Picture.Width, image.Picture.Height,
                                 ProtocolOf(choice), columns, rows, drawn)) {
    platform::Warn("cannot draw the picture on a terminal: the module that draws it is missing");
    return false;
  }
  // Written by length, so zero bytes in the drawing do not cut it short.
  if (std::fwrite(drawn.data(), 1, drawn.size(), stdout) == drawn.size()) return true;
  platform::Warn("writing the output failed");
  return false;
}
