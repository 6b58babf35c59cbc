// The form description of the main window: its frame, its components in
// creation order with their places, tab order and settings, the menu, and
// the binding of events to handlers. Sizes in pixels at 96 dpi; places are
// inside the client area.
#include "app/main_form.h"
#include "app/window_texts.h"

void TForm1::CreateFromDescription() {
  Caption = kCaption;
  Left = 7, Top = 89, Width = 793, Height = 433;
  Font.Name = kFontName;
  Font.Substitutes = {"IPAGothic", "DejaVu Sans Mono"};
  Font.PixelHeight = 12;
  IconImages = {":/peramiru-32.png", ":/peramiru-16.png"};

  Image1 = Create<TImage>("Image1");
  Image1->SetBounds(216, 8, 561, 369);

  DriveComboBox1 = Create<TDriveComboBox>("DriveComboBox1");
  DriveComboBox1->SetBounds(16, 8, 185, 18);
  DriveComboBox1->TabOrder = 0;
  DriveComboBox1->OnChange = [this](TObject *s) { DriveComboBox1Change(s); };

  Memo1 = Create<TMemo>("Memo1");
  Memo1->SetBounds(216, 8, 561, 369);
  Memo1->TabOrder = 1;
  Memo1->ScrollBars = true;
  Memo1->WordWrap = true;
  for (const char *line : kHelpText) Memo1->Add(line);

  FileListBox1 = Create<TFileListBox>("FileListBox1");
  FileListBox1->SetBounds(16, 200, 185, 177);
  FileListBox1->TabOrder = 2;
  FileListBox1->ItemHeight = 12;
  FileListBox1->OnClick = [this](TObject *s) { yomikomi(s); };

  DirectoryListBox1 = Create<TDirectoryListBox>("DirectoryListBox1");
  DirectoryListBox1->SetBounds(16, 32, 185, 161);
  DirectoryListBox1->TabOrder = 3;
  DirectoryListBox1->ItemHeight = 16;
  DirectoryListBox1->OnChange = [this](TObject *s) { DirectoryListBox1Change(s); };
  DirectoryListBox1->OnClick = [this](TObject *s) { DirectoryListBox1Change(s); };
  DirectoryListBox1->OnDblClick = [this](TObject *s) { DirectoryListBox1Change(s); };

  MainMenu1 = Create<TMainMenu>("MainMenu1");
  Close1 = MainMenu1->Create<TMenuItem>("Close1");
  Close1->Caption = kCloseCaption;
  Close1->OnClick = [this](TObject *s) { Close1Click(s); };
  KL1 = MainMenu1->Create<TMenuItem>("KL1");
  KL1->Caption = kListCaption;
  KL1->OnClick = [this](TObject *s) { KL1Click(s); };
  MainMenu1->Items = {Close1, KL1};
  Menu = MainMenu1;
}
