/*
 * Gives the fuzz targets one private folder and one window per process, and hands them each input
 * as a file. WriteInput and Window both go through Folder, so whichever call comes first makes the
 * folder, maps drive C to it and enters it. ViewFile looks a name up in the window's list without
 * reading the folder again, so the name has to be written before the window is built.
 */
#include "tests/fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/main_form.h"
#include "platform/files/sound.h"
#include "platform/win/drive_map.h"
#include "state/viewer_state.h"

namespace fuzz_support {

namespace {

std::string folder;

void RemoveFolder() {
  std::error_code ignored;
  // Steps out of the folder before deleting it; the error code keeps a failure from throwing
  // during exit.
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

const std::string &Folder() {
  if (!folder.empty()) return folder;
  char pattern[] = "/tmp/peramiru-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    std::abort();
  }
  folder = pattern;
  // Registered after the string was constructed, so RemoveFolder runs before the string is
  // destroyed.
  std::atexit(RemoveFolder);
  setenv("PERAMIRU_DRIVES", ("C=" + folder).c_str(), 1);
  platform::ReloadDrives();
  if (chdir(folder.c_str()) != 0) {
    std::perror("chdir");
    std::abort();
  }
  // Qt's warnings about the pictures it refuses would drown the fuzzer's
  // own lines.
  setenv("QT_LOGGING_RULES", "*=false", 0);
  return folder;
}

std::string WriteInput(const std::string &name, const uint8_t *data, size_t size) {
  std::string host = Folder() + "/" + name;
  std::FILE *file = std::fopen(host.c_str(), "wb");
  if (!file) {
    std::perror(host.c_str());
    std::abort();
  }
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return "C:\\" + name;
}

std::string WriteInput(const std::string &name, const std::string &bytes) {
  return WriteInput(name, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

TForm1 *Window() {
  static TForm1 *window = [] {
    Folder();
    platform::SoundOverride = [](const std::string &) {};
    TForm1 *form = new TForm1(nullptr);  // lives as long as the process
    Form1 = form;
    return form;
  }();
  return window;
}

bool ViewFile(const std::string &name) {
  TFileListBox &list = *Window()->FileListBox1;
  int row = list.IndexOf(name);
  if (row >= 0) list.UserSelect(row);
  return row >= 0;
}

}  // namespace fuzz_support
