/*
 * Resolves a command-line path to a folder on a drive and, for a file, its name, and later selects
 * that file in the window's list. The selection goes through Form1, so the main window must exist
 * by then.
 */
#include "app/start_place.h"

#include <filesystem>

#include "app/main_form.h"
#include "platform/files/file_streams.h"
#include "platform/host/host_folder.h"
#include "platform/win/name_registry.h"
#include "platform/win/win_paths.h"
#include "state/viewer_state.h"

namespace fs = std::filesystem;

std::string FindStartPlace(const std::string &given, StartPlace &place) {
  if (given.empty()) return "an empty name names nothing";
  // A relative path is resolved against the current directory, so this must run before the start
  // folder is entered.
  std::string host = fs::absolute(given).lexically_normal().string();
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  StartPlace found;
  std::string notFile = platform::WhyNotARegularFile(host);
  if (notFile.empty()) {
    // A closing "/" asks for a folder, which a file is not.
    if (given.back() == '/') return "Not a directory";
    fs::path path(host);
    found.HostFolder = path.parent_path().string();
    found.HostName = path.filename().string();
  } else {
    std::string notFolder = platform::WhyNotAFolder(host);
    if (!notFolder.empty()) return notFile;
    found.HostFolder = host;
  }
  found.WinFolder = platform::HostToWinPath(found.HostFolder);
  if (found.WinFolder.empty())
    return "lies on no drive (its folder " + found.HostFolder + " is under none of the drives)";
  // Assigned only here, so a failure above leaves the caller's place untouched.
  place = found;
  return std::string();
}

void SelectStartFile(const StartPlace &place) {
  if (place.HostName.empty()) return;
  TFileListBox *list = Form1->FileListBox1;
  // A negative row means the list lacks the name; AddHostFile then supplies the row to select.
  int row = list->IndexOf(platform::DisplayName(place.HostFolder, place.HostName));
  list->UserSelect(row >= 0 ? row : list->AddHostFile(place.HostName));
}
