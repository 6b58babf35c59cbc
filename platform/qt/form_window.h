// The window of a form: one widget for each of its controls, a menu bar for
// its menu. The window runs every user action through the application's
// exception guard and brings each widget up to date with its model after
// every event.
#pragma once

#include <QMainWindow>
#include <memory>
#include <vector>

#include "platform/components/form.h"
#include "platform/qt/control_view.h"

class QFont;

namespace platform::qt {

// Every control view is a child of the client area, placed at its model's
// rectangle, and has the model's Name as its Qt object name. Creating the
// window binds Application->SyncViews to it and fills the drive choosers
// once, as the platform does when their windows are created; the window is
// not shown.
class FormWindow : public QMainWindow {
 public:
  explicit FormWindow(TForm *form);
  ~FormWindow() override;

  // Brings every view up to date with its model.
  void Sync();
  // Shows the window at the form's place with the form's outer size.
  void ShowAtFormPlace();

  TForm *Form() const { return form_; }
  QWidget *ClientArea() const { return client_; }

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void TakeFrame();
  void BuildMenu();
  void CreateViews();
  void SetTabOrder();
  void Bind();
  void FitOuterSize();

  TForm *form_;
  bool fitted_ = false;
  QWidget *client_;
  std::vector<std::unique_ptr<ControlView>> views_;
  std::vector<const TControl *> controls_;  // the model of each view
};

// The window font of a form: its own family first, then its substitutes,
// fixed pitch, at its pixel height.
QFont FormFont(const TFont &font);

}  // namespace platform::qt
