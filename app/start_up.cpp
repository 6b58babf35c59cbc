/*
 * Moves the process into the start folder, then builds the main window there.
 */
#include "app/start_up.h"

#include <filesystem>

#include "app/main_form.h"
#include "platform/files/folders.h"
#include "platform/files/program_data.h"
#include "platform/text/encoding.h"
#include "platform/win/current_folder.h"
#include "platform/win/error.h"
#include "state/viewer_state.h"

std::string EnterStartFolder(const StartPlace &place) {
  // Recorded before SetCurrentDir, after which current_path would name the new folder.
  platform::StartFolder = std::filesystem::current_path().string();
  try {
    SetCurrentDir(place.WinFolder);
  } catch (const EPlatformError &e) {
    return platform::Cp932ToUtf8(e.what());
  }
  return std::string();
}

void CreateMainForm() {
  // Lives until the function returns, so it spans the whole of CreateForm.
  platform::SharedFolderReading shared;  // the tree and the list read the folder once
  Application->CreateForm(Form1);
}
