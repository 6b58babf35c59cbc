// The view of the picture pane: the picture from the pane's top-left
// corner, at its own size, cut off at the pane's edges.
#pragma once

#include <QImage>

#include "platform/components/image.h"
#include "platform/qt/control_view.h"

namespace platform::qt {

class PictureWidget : public QWidget {
 public:
  using QWidget::QWidget;
  QImage picture;

 protected:
  void paintEvent(QPaintEvent *) override;
};

class PictureView : public ControlView {
 public:
  PictureView(TImage *image, QWidget *parent);
  QWidget *Widget() const override { return widget_; }
  void Sync() override;

 private:
  TImage *image_;
  PictureWidget *widget_;
  unsigned revision_ = 0;
  bool filled_ = false;
};

}  // namespace platform::qt
