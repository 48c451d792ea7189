#include "ui/document/text_lines_view.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace ui {

namespace {

constexpr int kMargin = 4;

// Moves a byte offset back to the start of the UTF-8 character it falls in.
size_t CharacterStart(std::string_view text, size_t pos) {
  while (pos > 0 && pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) {
    --pos;
  }
  return pos;
}

int Clamp(size_t value) {
  return static_cast<int>(std::min<size_t>(value, INT_MAX));
}

}  // namespace

TextLinesView::TextLinesView(QWidget* parent) : QAbstractScrollArea(parent) {
  // One column per character, so a long line is cut at the columns in sight.
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
}

void TextLinesView::setLines(const model::TextLines* lines) {
  lines_ = lines;
  markedLine_ = static_cast<size_t>(-1);
  longestLine_ = 0;
  longestKnown_ = false;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  updateScrollBars();
  viewport()->update();
}

QString TextLinesView::lineText(size_t i) const {
  if (!lines_ || i >= lines_->size()) return {};
  const std::string_view line = (*lines_)[i];
  return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

size_t TextLinesView::firstVisibleLine() const {
  return static_cast<size_t>(verticalScrollBar()->value());
}

void TextLinesView::showLine(size_t i) {
  if (i >= lineCount()) return;
  markedLine_ = i;
  updateScrollBars();
  const size_t rows = static_cast<size_t>(std::max(1, viewport()->height() / rowHeight()));
  verticalScrollBar()->setValue(Clamp(i > rows / 2 ? i - rows / 2 : 0));
  horizontalScrollBar()->setValue(0);
  viewport()->update();
}

int TextLinesView::rowHeight() const {
  return std::max(1, fontMetrics().lineSpacing());
}

int TextLinesView::columnWidth() const {
  return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
}

void TextLinesView::updateScrollBars() {
  // Finding the lines and the longest of them takes a pass over the text: done once the view
  // is first seen (or asked for its lines), which a freshly imported file in a tab behind the
  // tables may never be.
  const bool counted = lines_ && (isVisible() || lines_->LinesFound());
  if (!longestKnown_ && isVisible() && lines_) {
    longestLine_ = lines_->LongestLine();
    longestKnown_ = true;
  }
  // Both bars count whole lines and columns, so any size fits their range.
  const int rows = std::max(1, viewport()->height() / rowHeight());
  const int columns = std::max(1, (viewport()->width() - kMargin) / columnWidth());
  verticalScrollBar()->setRange(0, std::max(0, Clamp(counted ? lineCount() : 0) - rows));
  verticalScrollBar()->setPageStep(rows);
  horizontalScrollBar()->setRange(0, std::max(0, Clamp(longestLine_) - columns + 1));
  horizontalScrollBar()->setPageStep(columns);
}

void TextLinesView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  updateScrollBars();
}

void TextLinesView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void TextLinesView::paintEvent(QPaintEvent*) {
  if (!lines_) return;
  QPainter painter(viewport());
  const QFontMetrics metrics = fontMetrics();
  const int height = rowHeight();
  const size_t firstColumn = static_cast<size_t>(horizontalScrollBar()->value());
  const size_t columns = static_cast<size_t>(viewport()->width() / columnWidth()) + 2;
  const size_t count = lines_->size();
  for (size_t row = 0, i = firstVisibleLine(); i < count; ++row, ++i) {
    const int top = static_cast<int>(row) * height;
    if (top >= viewport()->height()) break;
    const bool marked = i == markedLine_;
    if (marked) {
      painter.fillRect(0, top, viewport()->width(), height, palette().color(QPalette::Highlight));
    }
    painter.setPen(palette().color(marked ? QPalette::HighlightedText : QPalette::Text));
    const std::string_view line = (*lines_)[i];
    if (firstColumn >= line.size()) continue;
    // Bytes bound the characters from above, so the cut never loses a character in sight.
    const size_t start = CharacterStart(line, firstColumn);
    const std::string_view part = line.substr(start, columns * 4);
    painter.drawText(kMargin, top + metrics.ascent(),
                     QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())));
  }
}

}  // namespace ui
