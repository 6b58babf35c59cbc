// The preview in another encoding: the view runs as ever, and where it
// made the text preview, the file's first bytes are read once more and
// decoded instead of cleaned.
#include "cli/encoded_preview.h"

#include "platform/files/file_streams.h"
#include "platform/host/warning.h"
#include "state/text_slices.h"
#include "state/viewer_state.h"
#include "views/byte_cleaner.h"

namespace {

// Whether the view just run was the text preview: an ending that goes to
// no other branch (or a DOC file the Word reader did not take), the
// cleaned window in WorkText, and the pane begun with the path and a blank.
bool ViewWasPreview(const std::vector<std::string_view> &paneLines) {
  if (paneLines.size() < 2 || paneLines[0] != FilePath || paneLines[1] != " ") return false;
  std::string ending = LastThree(FilePath);
  for (const char *other : {"SWP", "swp", "BMP", "bmp", "ICO", "ico", "WAV", "wav", "LZH", "lzh"})
    if (ending == other) return false;
  if ((ending == "DOC" || ending == "doc") && DocDone == 1) return false;
  return WorkText.size() == static_cast<size_t>(kPreviewBytes) + 1;
}

// The file's first 2000 bytes, as the preview read them; false when they
// cannot be read again.
bool ReadPreviewBytes(std::string &bytes) {
  bytes.assign(kPreviewBytes, '\0');
  TReadStream *stream = OpenForReading(FilePath);
  if (!stream) return false;
  bytes.resize(ReadStream(stream, bytes.data(), bytes.size()));
  bool failed = StreamFailed(stream);
  CloseStream(stream);
  return !failed;
}

}  // namespace

bool ReadEncodingOption(const std::string &value, EncodingRequest &request) {
  if (value == "auto") return request.guess = true;
  request.guess = false;
  return platform::EncodingNamed(value, request.encoding);
}

bool ReadsOtherwise(const EncodingRequest &request) {
  return request.guess || request.show || request.encoding != platform::TextEncoding::kCp932;
}

void PrintViewIn(const EncodingRequest &request, const std::string &given,
                 const std::vector<std::string_view> &paneLines, const std::function<void(std::string_view)> &printPane,
                 const std::function<void(std::string_view)> &printUtf8) {
  std::string bytes;
  if (!ViewWasPreview(paneLines) || !ReadPreviewBytes(bytes)) {
    for (std::string_view line : paneLines) printPane(line);
    return;
  }
  platform::TextEncoding encoding = request.encoding;
  std::string named = platform::EncodingName(encoding);
  // A text guessed to be code page 932 is read as the others are, its
  // line ends (LF alone too) as line breaks; one too short to tell is
  // shown as the pane shows it.
  bool decoded = encoding != platform::TextEncoding::kCp932;
  if (request.guess) {
    platform::EncodingGuess guess = platform::GuessEncoding(bytes);
    encoding = guess.encoding;
    decoded = guess.certainty != platform::GuessCertainty::kTooShort &&
              guess.certainty != platform::GuessCertainty::kNoneFits;
    named = std::string(platform::EncodingName(encoding)) + " (" + platform::CertaintyName(guess.certainty) + ")";
    if (!request.show) platform::Warn(given + ": encoding " + named);
  }
  if (request.show) printUtf8("encoding: " + named);
  if (!decoded) {
    for (std::string_view line : paneLines) printPane(line);
    return;
  }
  printPane(paneLines[0]);  // the path
  printPane(paneLines[1]);  // the blank
  for (const std::string &line : platform::DecodeLines(bytes, encoding)) printUtf8(line);
}
