// The document window's two text tabs: the editable "Import/Export" text of the last import or
// export and the read-only native file text. Large texts are shown by a line view instead.
#pragma once

#include <map>

#include "model/text_file.h"

class QPlainTextEdit;
class QWidget;

namespace ui {

class TextLinesView;

class StakTextPanes {
 public:
  StakTextPanes();

  QWidget* ImportSheet;
  QWidget* StakSheet;
  QPlainTextEdit* ImportMemo;
  QPlainTextEdit* StakMemo;
  // Stand in for the two text areas when a text is too large to lay out as a whole.
  TextLinesView* ImportView;
  TextLinesView* StakView;

  // Shows the lines in one of the two areas; they must outlive what is shown.
  void SetMemo(QPlainTextEdit* memo, const model::TextLines& lines);
  // Scrolls to line (from 1) of what one of the two areas shows and selects it.
  void ShowLine(QPlainTextEdit* memo, int line);

 private:
  // Replaces only the lines that differ from what the read-only area shows; false when the
  // whole text has to be set instead.
  bool UpdateChangedLines(QPlainTextEdit* memo, const model::TextLines& lines);

  // The lines each read-only text area was last given.
  std::map<const QPlainTextEdit*, model::TextLines> shownReadOnlyText_;
};

}  // namespace ui
