#include "platform/qt/form_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QIcon>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>

#include "platform/components/image.h"
#include "platform/components/memo.h"
#include "platform/components/navigation.h"
#include "platform/qt/drive_view.h"
#include "platform/qt/list_views.h"
#include "platform/qt/picture_view.h"
#include "platform/qt/text_view.h"

namespace platform::qt {
namespace {

// Every live window; Application->SyncViews brings them all up to date.
std::vector<FormWindow *> liveWindows;

std::unique_ptr<ControlView> CreateView(TComponent *component, QWidget *parent) {
  if (auto *memo = dynamic_cast<TMemo *>(component)) return std::make_unique<TextView>(memo, parent);
  if (auto *image = dynamic_cast<TImage *>(component)) return std::make_unique<PictureView>(image, parent);
  if (auto *files = dynamic_cast<TFileListBox *>(component)) return std::make_unique<ListView>(files, parent);
  if (auto *tree = dynamic_cast<TDirectoryListBox *>(component)) return std::make_unique<ListView>(tree, parent);
  if (auto *drives = dynamic_cast<TDriveComboBox *>(component)) return std::make_unique<DriveView>(drives, parent);
  return nullptr;
}

}  // namespace

QFont FormFont(const TFont &font) {
  // The form's own family and its substitutes, those this machine has: a
  // missing one would make every font request look it up in vain first, and
  // then sort all of fontconfig's fonts for its fallbacks. They are looked
  // up among the installed families as they are: QFontDatabase::hasFamily
  // would first resolve each name as a fontconfig alias, a whole
  // substitution run apiece. With none of them here, the form's own name
  // goes to fontconfig, which picks what it has nearest.
  const QStringList installed = QFontDatabase::families();
  QStringList families;
  auto addInstalled = [&](const QString &family) {
    if (installed.contains(family, Qt::CaseInsensitive)) families.append(family);
  };
  addInstalled(Decode(font.Name));
  for (const std::string &name : font.Substitutes) addInstalled(QString::fromStdString(name));
  if (families.isEmpty()) families.append(Decode(font.Name));
  QFont qfont;
  qfont.setFamilies(families);
  qfont.setStyleHint(QFont::Monospace, QFont::PreferDefault);
  qfont.setFixedPitch(true);
  qfont.setPixelSize(font.PixelHeight > 0 ? font.PixelHeight : 12);
  qfont.setBold(font.Bold);
  return qfont;
}

FormWindow::FormWindow(TForm *form) : form_(form), client_(new QWidget(this)) {
  TakeFrame();
  BuildMenu();
  setCentralWidget(client_);
  CreateViews();
  SetTabOrder();
  Bind();
}

// The caption, the icon, the font and its black text.
void FormWindow::TakeFrame() {
  setWindowTitle(Decode(form_->Caption));
  if (!form_->IconImages.empty()) {
    QIcon icon;
    for (const std::string &image : form_->IconImages) icon.addFile(QString::fromStdString(image));
    setWindowIcon(icon);
  }
  setFont(FormFont(form_->Font));
  QPalette palette = this->palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(role, Qt::black);
  setPalette(palette);
}

// One command of the menu bar for each menu item, left to right.
void FormWindow::BuildMenu() {
  menuBar()->setNativeMenuBar(false);
  if (!form_->Menu) {
    menuBar()->hide();
    return;
  }
  for (TMenuItem *item : form_->Menu->Items) {
    QAction *action = menuBar()->addAction(Decode(item->Caption));
    action->setObjectName(QString::fromStdString(item->Name));
    connect(action, &QAction::triggered, this, [item] { Guard([item] { item->Click(); }); });
  }
}

// A view for each control, in creation order, which is stacking order: a
// later control lies above.
void FormWindow::CreateViews() {
  for (const auto &owned : form_->Components) {
    if (auto view = CreateView(owned.get(), client_)) {
      views_.push_back(std::move(view));
      controls_.push_back(static_cast<const TControl *>(owned.get()));
    }
  }
}

// The focus moves along the tab order, lowest first; controls without one
// take no focus.
void FormWindow::SetTabOrder() {
  std::vector<std::pair<int, QWidget *>> tabStops;
  for (size_t i = 0; i < views_.size(); i++) {
    QWidget *widget = views_[i]->Widget();
    if (controls_[i]->TabOrder >= 0)
      tabStops.emplace_back(controls_[i]->TabOrder, widget);
    else
      widget->setFocusPolicy(Qt::NoFocus);
  }
  std::stable_sort(tabStops.begin(), tabStops.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  for (size_t i = 0; i + 1 < tabStops.size(); i++) setTabOrder(tabStops[i].second, tabStops[i + 1].second);
  for (auto &stop : tabStops) stop.second->setFocusPolicy(Qt::FocusPolicy(stop.second->focusPolicy() | Qt::TabFocus));
  if (!tabStops.empty()) tabStops.front().second->setFocus();
}

// The window follows its form from now on: the form's Close closes it, and
// every event brings the views up to date. The platform fills a drive
// chooser's list when its window is created, and the fill raises the
// chooser's change event.
void FormWindow::Bind() {
  form_->OnCloseRequest = [this] { close(); };
  liveWindows.push_back(this);
  Application->SyncViews = [] {
    for (FormWindow *window : liveWindows) window->Sync();
  };
  Sync();
  for (const auto &owned : form_->Components)
    if (auto *chooser = dynamic_cast<TDriveComboBox *>(owned.get())) Guard([chooser] { chooser->FillList(); });
  Sync();
}

FormWindow::~FormWindow() {
  form_->OnCloseRequest = nullptr;
  liveWindows.erase(std::remove(liveWindows.begin(), liveWindows.end(), this), liveWindows.end());
  if (liveWindows.empty()) Application->SyncViews = nullptr;
}

void FormWindow::Sync() {
  for (auto &view : views_) view->Sync();
}

void FormWindow::ShowAtFormPlace() {
  move(form_->Left, form_->Top);
  resize(form_->Width, form_->Height);
  show();
  Sync();  // the lists take the rows still being read as it showed
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  FitOuterSize();
  // A window manager may put its frame round the window only later.
  QTimer::singleShot(250, this, [this] { FitOuterSize(); });
}

// The form's size is the outer frame's: take off what the frame adds.
void FormWindow::FitOuterSize() {
  QRect frame = frameGeometry(), inner = geometry();
  QSize wanted(form_->Width - (frame.width() - inner.width()), form_->Height - (frame.height() - inner.height()));
  if (wanted != size() && !fitted_) resize(wanted);
  if (frame.size() != inner.size()) fitted_ = true;
}

void FormWindow::closeEvent(QCloseEvent *event) {
  form_->Closed = true;
  event->accept();
}

}  // namespace platform::qt
