// peramiru-cat: the viewer's two views without a window. It builds the main
// window's components headless, moves them to the folder asked for, runs a
// view exactly as a click would, and prints what the text pane then holds.
//
//   peramiru-cat [--raw] FILE [WIDTH HEIGHT ...]   the single-file view of FILE
//   peramiru-cat [--raw] --lines [DIR]             the one-line listing of DIR
//
// WIDTH and HEIGHT are a file manager's preview box (lf calls its
// previewer with FILE WIDTH HEIGHT X Y): every line is cut at WIDTH
// columns, the output stops after HEIGHT lines, and what follows HEIGHT is
// not looked at. For a terminal it also reads the preview in another
// encoding (--encoding, encoded_preview.h) and draws pictures
// (--picture, picture_output.h).
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/main_form.h"
#include "app/start_place.h"
#include "app/start_up.h"
#include "app/unread_files.h"
#include "cli/encoded_preview.h"
#include "cli/picture_output.h"
#include "platform/files/file_streams.h"
#include "platform/files/folders.h"
#include "platform/files/sound.h"
#include "platform/host/threads.h"
#include "platform/host/warning.h"
#include "platform/text/encoding.h"
#include "platform/text/terminal_width.h"
#include "platform/win/error.h"
#include "platform/win/win_paths.h"
#include "state/viewer_state.h"

namespace {

constexpr int kExitShown = 0;
constexpr int kExitFailed = 1;

constexpr char kUsage[] =
    "usage: peramiru-cat [--raw] FILE [WIDTH HEIGHT [X Y]]\n"
    "       peramiru-cat [--raw] --lines [DIR]\n"
    "       peramiru-cat [--encoding=NAME] [--show-encoding] [--picture=HOW] [--width=N]\n"
    "                    FILE [WIDTH HEIGHT [X Y]]\n"
    "  --raw      print the text pane's code page 932 bytes, CR LF after each line;\n"
    "             without it the pane is printed as UTF-8, control characters but\n"
    "             TAB, CR and LF written in caret notation (ESC as ^[)\n"
    "  --lines    list every file of DIR (default: the current directory) on one line each\n"
    "  --encoding=NAME  read a text file's first 2000 bytes as cp932 (the default),\n"
    "             euc-jp, iso-2022-jp, utf-8 or utf-16; auto guesses, and names the\n"
    "             guess on stderr\n"
    "  --show-encoding  name the encoding in a first line instead\n"
    "  --picture=auto|kitty|sixel|symbols|none  draw BMP and ICO pictures on the\n"
    "             terminal (default: auto with WIDTH HEIGHT, else none)\n"
    "  --width=N  cut every line at N terminal columns (--lines too, but not --raw)\n"
    "  WIDTH HEIGHT  a previewer's box: lines cut at WIDTH columns, at most HEIGHT lines\n"
    "  --version  print the version\n"
    "  --help     print this text\n"
    "Exit status: 0 the view was shown, 1 the file could not be read, 2 a usage error.\n";

struct Request {
  bool raw = false;
  bool lines = false;
  std::string target;  // FILE, or DIR for --lines
  long height = -1;    // lines to print at most; -1: all
  long width = -1;     // columns to cut lines at; -1: none
  EncodingRequest encoding;
  PictureChoice picture = PictureChoice::kNone;
};

// A count given on the command line, or -1 when it is not one.
long CountOf(const char *text) {
  char *end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  return errno || end == text || *end || value < 0 ? -1 : value;
}

// Reads the options that take a value; returns -1 to go on, else the exit
// code of a usage error.
int ReadValues(const CommandLine &line, Request &request) {
  if (const std::string *value = line.Value('e'); value && !ReadEncodingOption(*value, request.encoding))
    return UsageError("unknown encoding " + *value + " (cp932, euc-jp, iso-2022-jp, utf-8, utf-16, auto)", kUsage);
  request.encoding.show = line.options.find('s') != std::string::npos;
  if (const std::string *value = line.Value('w'); value && (request.width = CountOf(value->c_str())) < 0)
    return UsageError("--width takes a count of columns", kUsage);
  if (const std::string *value = line.Value('p'); value && !ReadPictureOption(*value, request.picture))
    return UsageError("unknown picture protocol " + *value + " (auto, kitty, sixel, symbols, none)", kUsage);
  bool picture = line.Value('p') && request.picture != PictureChoice::kNone;
  if (request.raw && (ReadsOtherwise(request.encoding) || request.width >= 0 || picture))
    return UsageError("--raw prints the pane's own bytes: no --encoding, --width or --picture", kUsage);
  if (request.lines && (ReadsOtherwise(request.encoding) || picture))
    return UsageError("--encoding, --show-encoding and --picture are for the view of one file", kUsage);
  return -1;
}

// A failure that ends the run with exit code 1; its text goes to stderr.
struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string &what, const std::string &why) { throw Failure{what + ": " + why}; }

// Parses the command line; returns -1 to go on, else the exit code.
int ParseArguments(int argc, char **argv, Request &request) {
  CommandLine line;
  int status = ParseCommandLine(argc, argv,
                                {{"raw", 'r'},
                                 {"lines", 'l'},
                                 {"encoding", 'e', true},
                                 {"show-encoding", 's'},
                                 {"picture", 'p', true},
                                 {"width", 'w', true}},
                                kUsage, "peramiru-cat " PERAMIRU_VERSION, line);
  if (status >= 0) return status;
  request.raw = line.options.find('r') != std::string::npos;
  request.lines = line.options.find('l') != std::string::npos;
  if ((status = ReadValues(line, request)) >= 0) return status;
  const std::vector<std::string> &operand = line.operands;
  if (request.lines) {
    if (operand.size() > 1) return UsageError("--lines takes one folder at most", kUsage);
    request.target = operand.size() == 1 ? operand[0] : ".";
    return -1;
  }
  if (operand.empty()) return UsageError("no file named", kUsage);
  if (operand.size() == 2) return UsageError("one file at a time, or FILE WIDTH HEIGHT", kUsage);
  request.target = operand[0];
  if (operand.size() >= 3) {
    long width = CountOf(operand[1].c_str());
    if (width < 0 || (request.height = CountOf(operand[2].c_str())) < 0)
      return UsageError("WIDTH and HEIGHT are counts of columns and lines", kUsage);
    // A previewer's box: the lines fit its width (but raw bytes, which are
    // no terminal's), and pictures are drawn into it unless told not to.
    if (request.width < 0 && !request.raw) request.width = width;
    if (!line.Value('p') && !request.raw) request.picture = PictureChoice::kChosen;
  }
  return -1;
}

// Where the request starts: its folder, and for a file the file.
StartPlace PlaceOf(const Request &request) {
  StartPlace place;
  std::string problem = FindStartPlace(request.target, place);
  if (problem.empty() && request.lines && !place.HostName.empty()) problem = "is not a folder";
  if (problem.empty() && !request.lines && place.HostName.empty()) problem = "is a folder, not a file";
  if (!problem.empty()) Fail(request.target, problem);
  return place;
}

// The files the views said they could not read: how many did not open and
// how many failed to read, the error of the last of each, and the path of
// the last that did not open.
struct UnreadFiles {
  unsigned refusedOpens = 0, failedReads = 0;
  int lastOpenError = 0, lastReadError = 0;
  std::string lastRefusedPath;

  void Note(const std::string &path, bool opened, int error) {
    if (opened) {
      failedReads++, lastReadError = error;
      return;
    }
    refusedOpens++, lastOpenError = error, lastRefusedPath = path;
  }
  // Says on stderr that a read of `what` failed, when one did.
  bool ReadFailed(const std::string &what) const {
    if (failedReads == 0) return false;
    std::string error = std::strerror(lastReadError);
    platform::Warn(failedReads == 1 ? what + ": reading it failed: " + error
                                    : what + ": reading " + std::to_string(failedReads) + " files failed: " + error);
    return true;
  }
  // The same for the opens refused: in a listing one file is named by its
  // own path. Descriptors refused the layer has said itself.
  bool OpenFailed(const std::string &what, bool listing) const {
    if (refusedOpens == 0) return false;
    if (lastOpenError == EMFILE || lastOpenError == ENFILE) return true;
    std::string error = lastOpenError == EISDIR ? "it is not a regular file" : std::strerror(lastOpenError);
    if (refusedOpens > 1) {
      platform::Warn(what + ": opening " + std::to_string(refusedOpens) + " files failed: " + error);
      return true;
    }
    platform::Warn((listing ? platform::WinToHostPath(lastRefusedPath) : what) + ": opening it failed: " + error);
    return true;
  }
};

// Whether a folder could not be read: the layer has said so itself.
bool FolderUnread() { return platform::FailedFolderReads() != 0; }

// The view of one file: exit 1 when the view could not read it.
int ViewFile(const std::string &given, const StartPlace &place, const UnreadFiles &unread) {
  try {
    SelectStartFile(place);
  } catch (const EPlatformError &e) {
    Fail(given, platform::Cp932ToUtf8(e.what()));
  }
  bool failed = unread.ReadFailed(given);
  failed = unread.OpenFailed(given, false) || failed;
  return failed || FolderUnread() ? kExitFailed : kExitShown;
}

// The listing of a folder: exit 1 when the folder, or a file of it, could
// not be opened or read, or the system refused the descriptors to read them
// with. A file that does not open (gone, refused) is shown so in its row.
int ListFolder(const std::string &given, const UnreadFiles &unread) {
  try {
    Form1->KL1->Click();
  } catch (const EPlatformError &e) {
    Fail(given, platform::Cp932ToUtf8(e.what()));
  }
  bool failed = unread.ReadFailed(given);
  failed = unread.OpenFailed(given, true) || failed;
  return failed || FolderUnread() || platform::DescriptorsRefused() ? kExitFailed : kExitShown;
}

// Prints the text pane's lines, each followed by CR LF (raw) or LF, cuts
// each line at `width` terminal columns when it is not -1, and stops
// printing after `height` line breaks when it is not -1. Uncut lines for
// the terminal go out in pieces of 64 KiB, each made terminal text and
// written on a thread of its own once the output is that long, beside the
// view that makes the next (on the calling thread where fewer than two
// threads may run beside it, or the system refuses one).
class PanePrinter {
 public:
  PanePrinter(bool raw, long height, long width) : raw_(raw), height_(height), width_(width) {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
  ~PanePrinter() { Drain(); }

  void Print(std::string_view line) {
    if (height_ >= 0 && breaks_ >= height_) return;
    if (raw_ && height_ < 0) {
      rawOut_.append(line).append("\r\n");
      if (rawOut_.size() >= kPieceBytes) WriteRaw();
      return;
    }
    if (height_ < 0 && width_ < 0) {
      piece_.bytes.append(line);
      piece_.ends.push_back(piece_.bytes.size());
      if (piece_.bytes.size() >= kPieceBytes) Hand();
      return;
    }
    Drain();
    out_.clear();
    if (raw_) {
      out_.append(line);
      out_ += "\r\n";
    } else {
      platform::AppendCp932ForTerminal(line, platform::TerminalLayout::kLines, out_);
      out_ += '\n';
      if (width_ >= 0) CutToWidth();
    }
    Write();
  }

  // A line of text decoded to UTF-8 already, printed as a pane's line is.
  void PrintUtf8(std::string_view line) {
    if (height_ >= 0 && breaks_ >= height_) return;
    Drain();  // after the lines handed to the writer
    out_.clear();
    platform::AppendForTerminal(line, platform::TerminalLayout::kLines, out_);
    out_ += '\n';
    if (width_ >= 0) CutToWidth();
    Write();
  }

  // False, with errno saying why, when writing failed.
  bool Finish() {
    Drain();
    if (failed_ && writeError_) errno = writeError_;
    return std::fflush(stdout) == 0 && !failed_;
  }

 private:
  void CutToWidth() {
    cut_.clear();
    platform::AppendCutToColumns(out_, static_cast<size_t>(width_), cut_);
    out_.swap(cut_);
  }

  // Writes out_, up to the line break that reaches the height.
  void Write() {
    size_t length = out_.size();
    for (size_t at = 0; at < length; at++)
      if (out_[at] == '\n' && ++breaks_ == height_) length = at + 1;
    if (std::fwrite(out_.data(), 1, length, stdout) != length) failed_ = true;
  }

  // The raw lines gathered so far, written in pieces.
  void WriteRaw() {
    if (std::fwrite(rawOut_.data(), 1, rawOut_.size(), stdout) != rawOut_.size()) failed_ = true;
    rawOut_.clear();
  }

  // Lines of code page 932, one after another, and where each ends.
  struct Piece {
    std::string bytes;
    std::vector<size_t> ends;
  };
  static constexpr size_t kPieceBytes = 1 << 16;
  static constexpr size_t kPiecesQueued = 4;  // pieces handed and not yet written, at most

  // Hands the piece made so far to the writer, started the first time;
  // writes it here where there is none.
  void Hand() {
    if (!writerTried_) {
      writerTried_ = true;
      // On two processors the head reader has the other one, and the
      // writer beside them only slows both.
      if (platform::ThreadsBeside() >= 2) platform::StartThread(writer_, [this] { Serve(); });
    }
    if (!writer_.joinable()) {
      Write(piece_, converted_);
      piece_.bytes.clear(), piece_.ends.clear();
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queued_.size() < kPiecesQueued; });
    queued_.push_back(std::move(piece_));
    piece_ = Piece{};
    if (!spare_.empty()) {
      piece_ = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    work_.notify_one();
  }

  // Writes what is left, and ends the writer.
  void Drain() {
    if (!rawOut_.empty()) WriteRaw();
    if (!piece_.ends.empty()) Hand();
    if (!writer_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    work_.notify_one();
    writer_.join();
  }

  // The writer: the pieces in the order they were handed.
  void Serve() {
    std::string converted;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return !queued_.empty() || ending_; });
      if (queued_.empty()) return;
      Piece piece = std::move(queued_.front());
      queued_.pop_front();
      lock.unlock();
      room_.notify_one();
      Write(piece, converted);
      piece.bytes.clear(), piece.ends.clear();
      lock.lock();
      spare_.push_back(std::move(piece));
    }
  }

  // The piece's lines as terminal text, each followed by LF, to stdout.
  void Write(const Piece &piece, std::string &converted) {
    converted.resize(platform::TerminalRoom(piece.bytes.size()) + piece.ends.size());
    char *out = converted.data();
    std::string_view bytes = piece.bytes;
    size_t from = 0;
    for (size_t end : piece.ends) {
      out = platform::Cp932ForTerminal(bytes.substr(from, end - from), platform::TerminalLayout::kLines, out);
      *out++ = '\n';
      from = end;
    }
    size_t length = static_cast<size_t>(out - converted.data());
    if (std::fwrite(converted.data(), 1, length, stdout) != length && !failed_) {
      writeError_ = errno;
      failed_ = true;
    }
  }

  bool raw_;
  long height_, width_;
  long breaks_ = 0;
  std::atomic<bool> failed_ = false;
  int writeError_ = 0;
  std::string out_, cut_, rawOut_;
  Piece piece_;
  std::string converted_;
  bool writerTried_ = false;
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<Piece> queued_;
  std::vector<Piece> spare_;
  bool ending_ = false;
};

// The lines a file's view adds to the pane, kept one after another in one
// text as they come. A view may clear what it has written (a document whose
// read fails partway is shown as not opening): a clear of the pane, which
// the pane counts, drops the lines added before it, so that what is kept
// at the end is what the pane then holds.
class PaneLines {
 public:
  explicit PaneLines(const TMemo &memo) : memo_(memo), clears_(memo.ClearCount) {}

  void Add(std::string_view line) {
    Settle();
    bytes_.append(line);
    ends_.push_back(bytes_.size());
  }

  // The lines the pane holds, in order.
  std::vector<std::string_view> Lines() {
    Settle();
    std::vector<std::string_view> lines;
    lines.reserve(ends_.size());
    size_t from = 0;
    for (size_t end : ends_) lines.push_back(std::string_view(bytes_).substr(from, end - from)), from = end;
    return lines;
  }

 private:
  void Settle() {
    if (memo_.ClearCount == clears_) return;
    clears_ = memo_.ClearCount;
    bytes_.clear();
    ends_.clear();
  }

  const TMemo &memo_;
  unsigned clears_;
  std::string bytes_;
  std::vector<size_t> ends_;
};

}  // namespace

int main(int argc, char **argv) {
  Request request;
  int parsed = ParseArguments(argc, argv, request);
  if (parsed >= 0) return parsed;

  // Sound is announced in the pane and never played.
  platform::SoundOverride = [](const std::string &) {};

  // The views say each file they could not read, as they refuse it.
  UnreadFiles unread;
  UnreadFileSink = [&unread](const std::string &path, bool opened, int error) { unread.Note(path, opened, error); };

  std::unique_ptr<PaneLines> pane;
  PanePrinter printer(request.raw, request.height, request.width);
  int status = kExitShown;
  bool failed = false;
  std::string message;
  try {
    StartPlace place = PlaceOf(request);
    if (std::string why = EnterStartFolder(place); !why.empty()) Fail(request.target, why);
    CreateMainForm();
    if (request.lines) {
      // The listing clears the pane once, before its first line, and from
      // then on only adds to it (a head line that cannot be read says so in
      // its own line): each line is final once added, and is printed at
      // once, without a copy of the whole listing.
      Form1->Memo1->LineSink = [&printer](std::string_view line) { printer.Print(line); };
      status = ListFolder(request.target, unread);
    } else {
      pane = std::make_unique<PaneLines>(*Form1->Memo1);
      Form1->Memo1->LineSink = [&pane](std::string_view line) { pane->Add(line); };
      status = ViewFile(request.target, place, unread);
    }
  } catch (const Failure &failure) {
    failed = true;
    message = failure.message;
  } catch (const std::exception &e) {
    failed = true;
    message = platform::Cp932ToUtf8(e.what());
  }
  // A file's view may clear what it has written (a document whose read
  // fails partway is shown as not opening): what it prints is the pane it
  // ends with, also where the view ended in an error.
  if (pane) {
    const std::vector<std::string_view> lines = pane->Lines();
    if (!failed && ReadsOtherwise(request.encoding))  // the text read in another encoding
      PrintViewIn(
          request.encoding, request.target, lines, [&printer](std::string_view line) { printer.Print(line); },
          [&printer](std::string_view line) { printer.PrintUtf8(line); });
    else
      for (std::string_view line : lines) printer.Print(line);
  }
  if (failed) {
    printer.Finish();
    platform::Warn(message);
    return kExitFailed;
  }
  // The pane's lines are all out before a picture is drawn after them.
  bool written = printer.Finish();
  if (!request.lines && !DrawShownPicture(request.picture, request.width, request.height)) status = kExitFailed;
  if (!written || std::fflush(stdout) != 0) {
    platform::Warn(std::string("writing the output failed: ") + std::strerror(errno));
    return kExitFailed;
  }
  return status;
}
