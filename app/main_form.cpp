// Window construction and the handlers of the menu and the file list.
#include "app/main_form.h"

#include "readers/code_table.h"
#include "state/viewer_state.h"
#include "views/one_line_listing.h"
#include "views/single_file_view.h"

TForm1::TForm1(TComponent *AOwner) : TForm(AOwner) {
  CreateFromDescription();
  char drive = DriveComboBox1->Drive();
  LastDrive = drive ? std::string(1, drive) : std::string();
  ViewShown = 0;
  LoadCodeTable();
}

void TForm1::Close1Click(TObject *) { Close(); }

void TForm1::KL1Click(TObject *) { ShowFolderLines(); }

void TForm1::yomikomi(TObject *) { ShowSelectedFile(); }
