/*
 * Builds the two help dialogs. The guide window loads the Markdown guide from the resources and
 * follows its links itself: in-guide links are matched against anchors that HeadingAnchor derives
 * from heading blocks, and other links go out through the prompts. The shortcuts dialog turns a
 * list of actions into a two-column table with one row per distinct command and keys.
 */
#include "ui/help_windows.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ui/user_prompts.h"

namespace ui {

// Lower-cases the trimmed heading and keeps letters, digits, hyphens and underscores; each space
// becomes a hyphen and the rest is dropped. Example: "  Getting Started!" gives "getting-started";
// two spaces in a row give two hyphens.
QString HeadingAnchor(const QString& heading) {
  QString anchor;
  for (const QChar c : heading.trimmed().toLower()) {
    if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) {
      anchor += c;
    } else if (c == QLatin1Char(' ')) {
      anchor += QLatin1Char('-');
    }
  }
  return anchor;
}

TGuideWindow::TGuideWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Stakwise User Guide"));
  resize(1000, 720);  // the widest picture fits without scrolling sideways
  Browser = new QTextBrowser(this);
  // Links are ours to follow: anchors within the guide, web addresses outside.
  Browser->setOpenLinks(false);
  connect(Browser, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& url) { FollowLink(url); });
  // Reading the resource as Markdown makes headings into heading blocks, which FollowLink and
  // Anchors rely on.
  Browser->setSource(QUrl(QStringLiteral("qrc") + QString::fromLatin1(kGuideResource)),
                     QTextDocument::MarkdownResource);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Browser);
  layout->addWidget(buttons);
}

bool TGuideWindow::FollowLink(const QUrl& url) {
  // A link with no scheme or the qrc scheme points into the guide; any other link is handed on and
  // counts as followed.
  const bool inGuide = url.scheme().isEmpty() || url.scheme() == QStringLiteral("qrc");
  if (!inGuide) {
    Prompts().OpenExternal(url);
    return true;
  }
  const QString anchor = url.fragment();
  if (anchor.isEmpty()) return false;
  // The first heading whose anchor equals the fragment wins, so of two headings with the same text
  // only the first can be reached.
  for (QTextBlock block = Browser->document()->begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().headingLevel() == 0 || HeadingAnchor(block.text()) != anchor) {
      continue;
    }
    // The heading goes to the top of the view.
    const QRectF box = Browser->document()->documentLayout()->blockBoundingRect(block);
    Browser->verticalScrollBar()->setValue(static_cast<int>(box.top()));
    return true;
  }
  return false;
}

QStringList TGuideWindow::Anchors() const {
  QStringList anchors;
  for (QTextBlock block = Browser->document()->begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().headingLevel() > 0) anchors << HeadingAnchor(block.text());
  }
  return anchors;
}

TShortcutsDialog::TShortcutsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Keyboard shortcuts"));
  resize(440, 520);
  Table = new QTableWidget(0, 2, this);
  Table->setHorizontalHeaderLabels({QStringLiteral("Command"), QStringLiteral("Keys")});
  Table->horizontalHeader()->setStretchLastSection(true);
  Table->verticalHeader()->hide();
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Table);
  layout->addWidget(buttons);
}

void TShortcutsDialog::ShowActions(const QList<QAction*>& actions) {
  Table->setRowCount(0);
  QStringList seen;
  for (const QAction* action : actions) {
    const QList<QKeySequence> keys = action->shortcuts();
    if (keys.isEmpty()) continue;
    // "&Open..." becomes "Open": ampersands go, the text is trimmed, and a trailing three-dot
    // ellipsis is cut.
    QString command = action->text().remove(QLatin1Char('&')).trimmed();
    if (command.endsWith(QStringLiteral("..."))) command.chop(3);
    QStringList texts;
    for (const QKeySequence& key : keys) texts << key.toString(QKeySequence::NativeText);
    // Command and key texts together make the duplicate key, so the same command with other keys
    // still gets its own row.
    const QString row = command + QLatin1Char('\t') + texts.join(QStringLiteral(", "));
    // A command that every document window has (Undo in each table) is listed once.
    if (seen.contains(row)) continue;
    seen << row;
    const int r = Table->rowCount();
    Table->insertRow(r);
    Table->setItem(r, 0, new QTableWidgetItem(command));
    Table->setItem(r, 1, new QTableWidgetItem(texts.join(QStringLiteral(", "))));
  }
  // Sized once all rows are in; the keys column stretches.
  Table->resizeColumnToContents(0);
}

}  // namespace ui
