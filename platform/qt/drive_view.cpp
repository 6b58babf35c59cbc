/*
 * Keeps a combo box and its drive chooser in step. Opening the list refreshes the chooser and
 * picking an entry sets its drive, both through Guard; Sync carries the chooser's drives and
 * current drive back to the box. letters_ runs parallel to the entries, so an entry's index finds
 * its letter.
 */
#include "platform/qt/drive_view.h"

#include <algorithm>

#include "platform/text/cp932.h"

namespace platform::qt {

void DriveCombo::showPopup() {
  if (BeforePopup) BeforePopup();
  QComboBox::showPopup();
}

void DriveCombo::paintEvent(QPaintEvent *event) {
  QComboBox::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  DrawFocusRing(painter, rect(), palette());
}

DriveView::DriveView(TDriveComboBox *chooser, QWidget *parent) : chooser_(chooser), combo_(new DriveCombo(parent)) {
  PlaceWidget(combo_, chooser);
  combo_->BeforePopup = [this] { Guard([this] { chooser_->Refresh(); }); };
  QObject::connect(combo_, &QComboBox::activated, combo_, [this](int index) {
    if (syncing_ || index < 0 || index >= static_cast<int>(letters_.size())) return;
    char letter = letters_[index];
    Guard([this, letter] { chooser_->SetDrive(letter); });
  });
}

void DriveView::Sync() {
  syncing_ = true;
  // filled_ forces the first pass, when the chooser's revision may equal the initial 0.
  if (chooser_->Revision != revision_ || !filled_) {
    revision_ = chooser_->Revision;
    std::vector<char> letters;
    QStringList texts;
    for (const auto &drive : chooser_->Items) {
      char letter = cp932::AsciiLower(drive.Letter);
      letters.push_back(letter);
      texts.append(QString(QChar(letter)) + QStringLiteral(": ") + QString::fromStdString(drive.HostRoot));
    }
    // A new revision with the same drives leaves the entries alone, since clear() would drop the
    // selection too.
    if (!filled_ || letters != letters_ || texts != texts_) {
      filled_ = true;
      letters_ = std::move(letters);
      texts_ = texts;
      combo_->clear();
      combo_->addItems(texts);
    }
  }
  // Always the model's drive: a chooser that went back shows it.
  char shown = cp932::AsciiLower(chooser_->Drive());
  auto found = std::find(letters_.begin(), letters_.end(), shown);
  // With c and d listed, drive d gives 1; no drive, or one not listed, gives -1, which selects
  // nothing.
  int index = shown && found != letters_.end() ? static_cast<int>(found - letters_.begin()) : -1;
  if (combo_->currentIndex() != index) combo_->setCurrentIndex(index);
  syncing_ = false;
  SyncVisible(combo_, chooser_);
}

}  // namespace platform::qt
