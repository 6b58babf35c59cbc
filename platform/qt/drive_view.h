// The view of the drive chooser: a combo box of the drives, each shown by
// its letter and its host folder. Its list is read again each time it opens.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/components/navigation.h"
#include "platform/qt/control_view.h"

namespace platform::qt {

// A combo box that tells before its list opens.
class DriveCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> BeforePopup;

 protected:
  void showPopup() override;
  void paintEvent(QPaintEvent *event) override;
};

class DriveView : public ControlView {
 public:
  DriveView(TDriveComboBox *chooser, QWidget *parent);
  QWidget *Widget() const override { return combo_; }
  void Sync() override;

 private:
  TDriveComboBox *chooser_;
  DriveCombo *combo_;
  std::vector<char> letters_;
  QStringList texts_;
  unsigned revision_ = 0;
  bool filled_ = false;
  bool syncing_ = false;
};

}  // namespace platform::qt
