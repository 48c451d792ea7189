// The small preview of a colour-index swatch in the metal and via dialogs.
#pragma once

#include <QImage>
#include <QWidget>

namespace ui {

class TPatternSwatch : public QWidget {
  Q_OBJECT

 public:
  explicit TPatternSwatch(QWidget* parent = nullptr);

  // Shows the swatch of colour index p at the top-left corner.
  void setIndex(int p);
  int index() const { return index_; }
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int index_ = -1;
  QImage image_;
};

}  // namespace ui
