#include "platform/qt/program_fonts.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/host/warning.h"

namespace platform::qt {
namespace {

// How every glyph is drawn, whatever the desktop's configuration says:
// antialiased, slightly hinted (vertical only, so that the characters keep
// their widths), no subpixel colours, a face's own bitmaps used where it
// has them. A QFont may still ask for its own antialiasing and hinting, as
// the list rows do.
constexpr char kRendering[] = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="autohint" mode="assign"><bool>false</bool></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcddefault</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>true</bool></edit>
  </match>
</fontconfig>
)";

bool usingProgramFonts = false;

}  // namespace

const char kRowFamily[] = "Konatu Tohaba";

const std::vector<std::string> &ProgramFontFiles() {
  static const std::vector<std::string> files = {PERAMIRU_TEXT_FONT_FILE, PERAMIRU_ROW_FONT_FILE,
                                                 PERAMIRU_FALLBACK_FONT_FILE};
  return files;
}

bool UseProgramFonts(const std::vector<std::string> &files) {
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcConfigCreate(), FcConfigDestroy);
  if (!config || !FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8 *>(kRendering), FcTrue)) {
    Warn("cannot set up the window's fonts; it draws with the desktop's");
    return false;
  }
  for (const std::string &file : files) {
    // fontconfig reads the face to learn its names and characters, and says
    // only whether it could; an unreadable file is named with its reason.
    errno = 0;
    if (!FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8 *>(file.c_str()))) {
      const int error = errno;
      Warn("cannot read the font " + file + (error ? std::string(" (") + std::strerror(error) + ")" : std::string()) +
           "; the window draws with the desktop's fonts");
      return false;
    }
  }
  // The current configuration takes its own reference.
  if (!FcConfigSetCurrent(config.get())) {
    Warn("cannot set up the window's fonts; it draws with the desktop's");
    return false;
  }
  usingProgramFonts = true;
  return true;
}

bool UsingProgramFonts() { return usingProgramFonts; }

QFont InRowFace(const QFont &font) {
  static const bool installed = QFontDatabase::families().contains(QString::fromLatin1(kRowFamily));
  if (!installed) return font;
  QFont row(font);
  QStringList families = font.families();
  families.prepend(QString::fromLatin1(kRowFamily));
  row.setFamilies(families);
  return row;
}

}  // namespace platform::qt
