/*
 * Sync copies the control's pixels into the widget's own image when the revision changes, and
 * painting reads that image alone.
 */
#include "platform/qt/picture_view.h"

#include <QPainter>
#include <cstring>

namespace platform::qt {

void PictureWidget::paintEvent(QPaintEvent *) {
  if (picture.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, picture);
}

PictureView::PictureView(TImage *image, QWidget *parent) : image_(image), widget_(new PictureWidget(parent)) {
  PlaceWidget(widget_, image);
  widget_->setFocusPolicy(Qt::NoFocus);
}

void PictureView::Sync() {
  // A control still at revision 0 equals the initial revision_, so filled_ forces the first copy.
  if (image_->Revision != revision_ || !filled_) {
    revision_ = image_->Revision;
    filled_ = true;
    const TPicture &picture = image_->Picture;
    // With fewer pixels than Width times Height, the row copies below would read past the end.
    if (picture.Empty() || picture.Pixels.size() < static_cast<size_t>(picture.Width) * picture.Height) {
      widget_->picture = QImage();
    } else {
      QImage converted(picture.Width, picture.Height, QImage::Format_ARGB32_Premultiplied);
      // Source rows lie packed: at Width 3, row 2 starts at pixel 6 and takes 12 bytes.
      for (int y = 0; y < picture.Height; y++)
        std::memcpy(converted.scanLine(y), picture.Pixels.data() + static_cast<size_t>(y) * picture.Width,
                    static_cast<size_t>(picture.Width) * 4);
      widget_->picture = converted;
    }
    widget_->update();
  }
  SyncVisible(widget_, image_);
}

}  // namespace platform::qt
