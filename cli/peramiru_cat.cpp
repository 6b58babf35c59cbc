// peramiru-cat: the viewer's two views without a window. It builds the main
// window's components headless, moves them to the folder asked for, runs a
// view exactly as a click would, and prints what the text pane then holds.
//
//   peramiru-cat [--raw] FILE          the single-file view of FILE
//   peramiru-cat [--raw] --lines [DIR] the one-line listing of DIR
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "app/main_form.h"
#include "platform/encoding.h"
#include "platform/error.h"
#include "platform/file_streams.h"
#include "platform/host_folder.h"
#include "platform/name_registry.h"
#include "platform/sound.h"
#include "platform/win_paths.h"
#include "state/viewer_state.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitShown = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: peramiru-cat [--raw] FILE\n"
    "       peramiru-cat [--raw] --lines [DIR]\n"
    "  --raw     print the text pane's code page 932 bytes, CR LF after each line\n"
    "  --lines   list every file of DIR (default: the current directory) on one line each\n"
    "  --help    print this text\n";

struct Request {
  bool raw = false;
  bool lines = false;
  std::string target;  // FILE, or DIR for --lines
};

// A failure that ends the run with exit code 1; its text goes to stderr.
struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string &what, const std::string &why) {
  throw Failure{what + ": " + why};
}

// Parses the command line; returns -1 to go on, else the exit code.
int ParseArguments(int argc, char **argv, Request &request) {
  static const option kOptions[] = {
      {"raw", no_argument, nullptr, 'r'},
      {"lines", no_argument, nullptr, 'l'},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  int option;
  while ((option = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
    switch (option) {
      case 'r': request.raw = true; break;
      case 'l': request.lines = true; break;
      case 'h': std::fputs(kUsage, stdout); return kExitShown;
      default: std::fputs(kUsage, stderr); return kExitUsage;
    }
  }
  int operands = argc - optind;
  if (request.lines) {
    if (operands > 1) {
      std::fprintf(stderr, "peramiru-cat: --lines takes one folder at most\n");
      std::fputs(kUsage, stderr);
      return kExitUsage;
    }
    request.target = operands == 1 ? argv[optind] : ".";
  } else {
    if (operands != 1) {
      std::fprintf(stderr, operands == 0 ? "peramiru-cat: no file named\n" : "peramiru-cat: one file at a time\n");
      std::fputs(kUsage, stderr);
      return kExitUsage;
    }
    request.target = argv[optind];
  }
  if (request.target.empty()) {
    std::fprintf(stderr, "peramiru-cat: an empty name names nothing\n");
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  return -1;
}

// The absolute, lexically normalised host path, without a closing "/"
// (except for "/" itself). Links are not followed.
std::string NormalPath(const std::string &given) {
  fs::path path = fs::absolute(given).lexically_normal();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// A host folder in Windows form; a folder that lies on no drive fails.
std::string WinFolderOf(const std::string &given, const std::string &hostFolder) {
  std::string winFolder = platform::HostToWinPath(hostFolder);
  if (winFolder.empty())
    Fail(given, "lies on no drive (its folder " + hostFolder + " is under none of PERAMIRU_DRIVES)");
  return winFolder;
}

// Moves the folder tree to a folder; its change event makes the file list
// follow, and the list makes the folder the current directory.
void MoveTo(const std::string &given, const std::string &winFolder) {
  try {
    Form1->DirectoryListBox1->SetDirectory(winFolder);
    // The tree does nothing when it already shows the folder; the list
    // must show it all the same.
    Form1->FileListBox1->SetDirectory(Form1->DirectoryListBox1->Directory());
  } catch (const EPlatformError &e) {
    Fail(given, platform::Cp932ToUtf8(e.what()));
  }
}

void ViewFile(const std::string &given) {
  std::string host = NormalPath(given);
  std::string problem = platform::WhyNotARegularFile(host);
  if (!problem.empty()) Fail(given, problem);
  // A closing "/" asks for a folder, which a file is not.
  if (given.back() == '/') Fail(given, std::strerror(ENOTDIR));

  fs::path path(host);
  std::string folder = path.parent_path().string();
  std::string name = path.filename().string();
  MoveTo(given, WinFolderOf(given, folder));

  TFileListBox *list = Form1->FileListBox1;
  std::string rowText = platform::DisplayName(folder, name);
  int row = -1;
  for (int i = 0; i < list->Count(); i++) {
    if (list->Items[i] == rowText) {
      row = i;
      break;
    }
  }
  try {
    if (row < 0) row = list->AddHostFile(name);
    list->UserSelect(row);
  } catch (const EPlatformError &e) {
    throw Failure{given + ": " + platform::Cp932ToUtf8(e.what())};
  }
}

void ListFolder(const std::string &given) {
  std::string host = NormalPath(given);
  std::string problem = platform::WhyNotAFolder(host);
  if (!problem.empty()) Fail(given, problem);
  MoveTo(given, WinFolderOf(given, host));
  try {
    Form1->KL1->Click();
  } catch (const EPlatformError &e) {
    Fail(given, platform::Cp932ToUtf8(e.what()));
  }
}

// The text pane: its own bytes, or each line in UTF-8 ended by LF.
std::string PaneOutput(bool raw) {
  if (raw) return Form1->Memo1->Text();
  std::string out;
  for (const std::string &line : Form1->Memo1->Lines) {
    out += platform::Cp932ToUtf8(line);
    out += '\n';
  }
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  Request request;
  int parsed = ParseArguments(argc, argv, request);
  if (parsed >= 0) return parsed;

  // Sound is announced in the pane and never played.
  platform::SoundOverride = [](const std::string &) {};

  std::unique_ptr<TForm1> form;
  try {
    // Built in the current directory, as the window is: the code table is
    // read from here, or from the program's data folder.
    form = std::make_unique<TForm1>(Application);
    Form1 = form.get();
    if (request.lines)
      ListFolder(request.target);
    else
      ViewFile(request.target);
  } catch (const Failure &failure) {
    std::fprintf(stderr, "peramiru-cat: %s\n", failure.message.c_str());
    return kExitFailed;
  } catch (const EPlatformError &e) {
    std::fprintf(stderr, "peramiru-cat: %s\n", platform::Cp932ToUtf8(e.what()).c_str());
    return kExitFailed;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "peramiru-cat: %s\n", e.what());
    return kExitFailed;
  }

  std::string out = PaneOutput(request.raw);
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "peramiru-cat: writing the output failed: %s\n", std::strerror(errno));
    return kExitFailed;
  }
  Form1 = nullptr;
  return kExitShown;
}
