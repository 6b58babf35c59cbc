#include "platform/qt/row_font.h"

#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host/threads.h"

namespace platform::qt {
namespace {

// What stands highest and lowest among the characters a name can hold:
// "_＿gjpqyｇｊｐｑｙЁÅ¨´｀＾￣ﾞﾟ|｜()[]{}（）［］「」『』【】鬱龠", the low lines,
// descenders, the diaeresis of Ё, the ring of Å, the marks, bars, brackets
// and dense kanji.
const char16_t kInkProbe[] =
    u"_\uFF3Fgjpqy\uFF47\uFF4A\uFF50\uFF51\uFF59\u0401\u212B\u00A8\u00B4\uFF40\uFF3E\uFFE3\uFF9E\uFF9F"
    u"|\uFF5C()[]{}\uFF08\uFF09\uFF3B\uFF3D\u300C\u300D\u300E\u300F\u3010\u3011\u9B31\u9FA0";

// The threads fitting row fonts ahead of the first paint.
std::mutex fittingMutex;
std::vector<std::thread> fittingAhead;

// The ink lines of a font, worked out once for each font: drawing the
// probe fully hinted costs some million instructions a size, and the file
// list and the folder tree share their sizes. Any thread may ask: the first
// to ask for a font draws it, and the others wait for its lines.
std::pair<int, int> InkLines(const QFont &font) {
  static std::mutex mutex;
  static QHash<QString, std::shared_future<std::pair<int, int>>> known;
  const QString key = font.key();
  std::promise<std::pair<int, int>> drawing;
  std::shared_future<std::pair<int, int>> lines;
  bool mine = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = known.find(key);
    if (found == known.end()) {
      found = known.insert(key, drawing.get_future().share());
      mine = true;
    }
    lines = *found;
  }
  if (mine) drawing.set_value(DrawInkLines(font));
  return lines.get();
}

}  // namespace

void FitToRowAhead(const QFont &font, int height) {
  if (platform::ThreadsBeside() == 0) return;
  // A font of its own: copies of a QFont share what they look up, and the
  // thread looks up the font's engines.
  QFont own;
  own.fromString(font.toString());
  own.setFamilies(font.families());
  if (own.key() != font.key()) return;
  std::thread thread;
  if (!platform::StartThread(thread, [own = std::move(own), height] { FitToRow(own, height); })) return;
  std::lock_guard<std::mutex> lock(fittingMutex);
  fittingAhead.push_back(std::move(thread));
}

void EndFittingAhead() {
  std::lock_guard<std::mutex> lock(fittingMutex);
  for (std::thread &thread : fittingAhead) thread.join();
  fittingAhead.clear();
}

std::pair<int, int> DrawInkLines(const QFont &font) {
  constexpr int kBaseline = 64;
  QImage image(640, 2 * kBaseline, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(8, kBaseline, QString::fromUtf16(kInkProbe));
  painter.end();
  int top = 0, bottom = -1;
  for (int y = 0; y < image.height(); y++) {
    auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    if (std::any_of(line, line + image.width(), [](QRgb pixel) { return pixel != 0xffffffffu; })) {
      if (bottom < top) top = y - kBaseline;
      bottom = y - kBaseline;
    }
  }
  return {top, bottom};
}

// Drawn without antialiasing, a stroke thinner than a pixel still takes a
// whole one: IPAGothic's low line is 0.3 pixels thick at 12 pixels, a faint
// grey line antialiased, and none at all under full hinting. Fully hinted,
// the characters of a fixed-pitch font stand at even steps of whole pixels.
// Below 6 pixels nothing is legible: a row lower than that gets the 6
// pixels, centred.
RowFont FitToRow(const QFont &font, int height) {
  RowFont fitted{font, 0};
  fitted.font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoAntialias));
  fitted.font.setHintingPreference(QFont::PreferFullHinting);
  int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  constexpr int kSmallest = 6;
  std::pair<int, int> ink;
  for (;; pixels--) {
    fitted.font.setPixelSize(pixels);
    ink = InkLines(fitted.font);
    if (ink.second - ink.first + 1 <= height || pixels <= kSmallest) break;
  }
  int spare = height - (ink.second - ink.first + 1);
  fitted.baseline = spare / 2 - ink.first;
  return fitted;
}

}  // namespace platform::qt
