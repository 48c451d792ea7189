// A read-only view of a text of lines that lays out nothing in advance: only the lines and
// columns in sight are turned into Qt text and painted, so a file of any size shows at once.
#pragma once

#include <QAbstractScrollArea>

#include "model/text_file.h"

namespace ui {

class TextLinesView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TextLinesView(QWidget* parent = nullptr);

  // Shows `lines`, which stay owned by the caller and must outlive the view or be replaced
  // with nullptr first. Changes to them show with the next call.
  void setLines(const model::TextLines* lines);
  size_t lineCount() const { return lines_ ? lines_->size() : 0; }
  // The text of line i (from 0) as the view shows it.
  QString lineText(size_t i) const;
  // The first line in sight.
  size_t firstVisibleLine() const;
  // Scrolls line i (from 0) into the middle of the view and marks it until other lines are set.
  void showLine(size_t i);
  // The marked line, or npos.
  size_t markedLine() const { return markedLine_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void updateScrollBars();
  int rowHeight() const;
  int columnWidth() const;

  const model::TextLines* lines_ = nullptr;
  size_t longestLine_ = 0;  // in bytes, which bounds its columns
  bool longestKnown_ = false;
  size_t markedLine_ = static_cast<size_t>(-1);
};

}  // namespace ui
