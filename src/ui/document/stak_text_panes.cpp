#include "ui/document/stak_text_panes.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <vector>

#include "ui/document/text_lines_view.h"

namespace ui {

namespace {

const QStringList kImportMemoIntro = {
    QString(), QStringLiteral("Use File > Load and File > Save to work with *.stak files."),
    QString(), QStringLiteral("Use File > Import to import files from other file formats."),
    QStringLiteral("Use File > Export to export files to Sonnet project format, GDSII layer "
                   "mapping and other formats.")};

}  // namespace

StakTextPanes::StakTextPanes() {
  ImportSheet = new QWidget;
  ImportMemo = new QPlainTextEdit;
  ImportMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  ImportView = new TextLinesView;
  ImportView->hide();
  auto* importLayout = new QVBoxLayout(ImportSheet);
  importLayout->addWidget(ImportMemo);
  importLayout->addWidget(ImportView);
  ImportMemo->setPlainText(kImportMemoIntro.join(QLatin1Char('\n')));

  StakSheet = new QWidget;
  StakMemo = new QPlainTextEdit;
  StakMemo->setReadOnly(true);
  StakMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  StakView = new TextLinesView;
  StakView->hide();
  auto* stakLayout = new QVBoxLayout(StakSheet);
  stakLayout->addWidget(StakMemo);
  stakLayout->addWidget(StakView);
}

void StakTextPanes::SetMemo(QPlainTextEdit* memo, const model::TextLines& lines) {
  // Laying out a whole text costs time and memory by the line (seconds and gigabytes for a
  // project of tens of megabytes), so a large one is shown by a view that paints what is in
  // sight from the lines themselves.
  constexpr size_t kLargeTextBytes = 1 << 20;
  constexpr size_t kLargeTextLines = 20000;
  TextLinesView* view = memo == ImportMemo ? ImportView : StakView;
  if (lines.Text().size() > kLargeTextBytes || lines.size() > kLargeTextLines) {
    memo->clear();
    shownReadOnlyText_.erase(memo);
    memo->hide();
    view->setLines(&lines);
    view->show();
    return;
  }
  view->hide();
  view->setLines(nullptr);
  memo->show();
  // The read-only native text is rebuilt on every refresh, mostly as it was; laying it all out
  // again would cost more than filling the three tables, so only changed lines are replaced.
  if (memo->isReadOnly() && UpdateChangedLines(memo, lines)) return;
  std::string text = lines.Joined("\n");
  if (!text.empty()) text.pop_back();
  memo->setPlainText(QString::fromStdString(text));
  if (memo->isReadOnly()) shownReadOnlyText_[memo] = lines;
}

void StakTextPanes::ShowLine(QPlainTextEdit* memo, int line) {
  if (line < 1) return;
  TextLinesView* view = memo == ImportMemo ? ImportView : StakView;
  if (memo->isHidden()) {
    view->showLine(static_cast<size_t>(line - 1));
    return;
  }
  const QTextBlock block = memo->document()->findBlockByNumber(line - 1);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
  memo->centerCursor();
}

bool StakTextPanes::UpdateChangedLines(QPlainTextEdit* memo, const model::TextLines& lines) {
  auto shown = shownReadOnlyText_.find(memo);
  QTextDocument* document = memo->document();
  if (shown == shownReadOnlyText_.end() || shown->second.size() != lines.size() || lines.empty() ||
      static_cast<size_t>(document->blockCount()) != lines.size()) {
    return false;
  }
  std::vector<size_t> changed;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != shown->second[i]) changed.push_back(i);
  }
  // Many changed lines are laid out as quickly by a fresh text.
  if (changed.size() * 2 > lines.size()) return false;
  if (!changed.empty()) {
    // No undo steps are kept for a text nobody types in.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (size_t i : changed) {
      const QTextBlock block = document->findBlockByNumber(static_cast<int>(i));
      cursor.setPosition(block.position());
      cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
      cursor.insertText(QString::fromStdString(std::string(lines[i])));
    }
    cursor.endEditBlock();
    shown->second = lines;
  }
  return static_cast<size_t>(document->blockCount()) == lines.size();
}

}  // namespace ui
