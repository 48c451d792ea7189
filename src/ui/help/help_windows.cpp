/*
 * Implements the user guide window and the keyboard shortcuts dialog. The guide loads a Markdown
 * resource into a QTextBrowser with automatic link opening turned off. Each load turns links to
 * files missing from the documentation folder into plain text and scales pictures to the viewport
 * width; an event filter repeats the scaling when the viewport is resized. Clicks go to
 * FollowLink, which scrolls to a heading whose HeadingAnchor matches the fragment, or hands web
 * addresses and existing files to Prompts().OpenExternal. The shortcuts dialog lists every action
 * that has shortcuts in a read-only two-column table and drops repeated rows.
 */
#include "ui/help/help_windows.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImageReader>
#include <QKeySequence>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "ui/frame/user_prompts.h"

namespace ui {

// Lower-cases the trimmed text, keeps letters, digits, '-' and '_', turns each space into '-' and
// drops everything else, so "Line Calculator (Beta)" gives "line-calculator-beta"; two spaces in a
// row give two dashes.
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
  // The widest picture at its own size where the screen has room.
  QSize size(1000, 720);
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    // Caps the size at nine tenths of the screen's free area; with 1280 by 800 available, the cap
    // is 1152 by 720 and the window is 1000 by 720.
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  }
  resize(size);
  Browser = new QTextBrowser(this);
  // Links are ours to follow: anchors within the guide, web addresses and files outside.
  Browser->setOpenLinks(false);
  connect(Browser, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& url) { FollowLink(url); });
  // Resize events arrive at the viewport, not at the browser, so the filter must be installed
  // there for FitPictures to run.
  Browser->viewport()->installEventFilter(this);
  // The documentation folder is found relative to the executable, as <bin>/../share/doc/stakwise,
  // unless SetDocumentFolder replaces it.
  documentFolder_ = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/../share/doc/stakwise"));
  Load();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Browser);
  layout->addWidget(buttons);
}

// Reloads because which links stay clickable depends on the files present in this folder.
void TGuideWindow::SetDocumentFolder(const QString& folder) {
  documentFolder_ = folder;
  Load();
}

void TGuideWindow::Load() {
  Browser->setSource(QUrl(QStringLiteral("qrc") + QString::fromLatin1(kGuideResource)),
                     QTextDocument::MarkdownResource);
  // Keeps the format changes made below out of an undo history that no one can use.
  Browser->document()->setUndoRedoEnabled(false);
  UnlinkMissingFiles();
  // A fresh document has unscaled pictures, so the stored width is cleared; otherwise FitPictures
  // would stop early at an unchanged width.
  fittedWidth_ = -1;
  FitPictures();
}

namespace {

// A link to another file: a relative path that is not the guide itself.
bool NamesOutsideFile(const QUrl& url) {
  // A link with a scheme, such as https, is not an outside file; neither is a bare "#anchor",
  // whose path is empty, nor a link whose file name matches the guide's.
  return url.scheme().isEmpty() && !url.path().isEmpty() &&
         QFileInfo(url.path()).fileName() !=
             QFileInfo(QString::fromLatin1(kGuideResource)).fileName();
}

// Every stretch of the document whose character format passes `select`, first to last.
template <typename Select>
std::vector<std::pair<QTextFragment, QTextCharFormat>> Fragments(QTextDocument* document,
                                                                 Select select) {
  // Collects everything before any change, because changing formats while iterating merges and
  // splits the fragments being walked; each format is a copy the caller may edit.
  std::vector<std::pair<QTextFragment, QTextCharFormat>> found;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid() && select(fragment.charFormat())) {
        found.emplace_back(fragment, fragment.charFormat());
      }
    }
  }
  return found;
}

void SetFormat(QTextDocument* document, const QTextFragment& fragment,
               const QTextCharFormat& format) {
  // Selects exactly the fragment's span and replaces its character format as a whole, not merged.
  QTextCursor cursor(document);
  cursor.setPosition(fragment.position());
  cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
  cursor.setCharFormat(format);
}

}  // namespace

QString TGuideWindow::OutsideFile(const QUrl& url) const {
  if (!NamesOutsideFile(url) || documentFolder_.isEmpty()) return {};
  // Only the file name of the link is used, so "docs/sheet.pdf" is looked up as sheet.pdf directly
  // in the documentation folder.
  const QString path = QDir(documentFolder_).filePath(QFileInfo(url.path()).fileName());
  // An empty result means the file does not exist; a directory of that name does not count.
  return QFileInfo(path).isFile() ? path : QString();
}

void TGuideWindow::UnlinkMissingFiles() {
  // A link that could only do nothing is shown as the plain text it names.
  QTextDocument* document = Browser->document();
  const auto links = Fragments(document, [this](const QTextCharFormat& f) {
    if (!f.isAnchor()) return false;
    const QUrl url(f.anchorHref());
    return NamesOutsideFile(url) && OutsideFile(url).isEmpty();
  });
  for (auto [fragment, format] : links) {
    format.setAnchor(false);
    format.setAnchorHref(QString());
    // Clearing the foreground removes the link colour, so the text looks like the words around it.
    format.clearForeground();
    format.setFontUnderline(false);
    SetFormat(document, fragment, format);
  }
}

void TGuideWindow::FitPictures() {
  QTextDocument* document = Browser->document();
  // The space for a picture is the viewport width minus the document margin on both sides.
  const int room = Browser->viewport()->width() - 2 * static_cast<int>(document->documentMargin());
  // Resizes that change only the height leave the width as it was, and the pictures are not
  // rescaled.
  if (room <= 0 || room == fittedWidth_) return;
  fittedWidth_ = room;
  const auto pictures =
      Fragments(document, [](const QTextCharFormat& f) { return f.isImageFormat(); });
  for (const auto& [fragment, format] : pictures) {
    QTextImageFormat picture = format.toImageFormat();
    const QString name = picture.name();
    // Each picture's natural size is read once from the resource, by name, and cached; an
    // unreadable picture caches an invalid size and is skipped below.
    if (!pictureSizes_.contains(name)) {
      const QUrl resolved = Browser->source().resolved(QUrl(name));
      pictureSizes_.insert(name, QImageReader(QLatin1Char(':') + resolved.path()).size());
    }
    const QSize natural = pictureSizes_.value(name);
    if (natural.isEmpty()) continue;
    // Pictures only shrink and never grow: 1200 by 600 in a room of 800 becomes 800 by 400, while
    // 600 by 300 stays as it is.
    const int width = std::min(natural.width(), room);
    picture.setWidth(width);
    picture.setHeight(static_cast<double>(natural.height()) * width / natural.width());
    SetFormat(document, fragment, picture);
  }
}

bool TGuideWindow::eventFilter(QObject* watched, QEvent* event) {
  // Passes the event on, so the viewport still handles its own resize.
  if (watched == Browser->viewport() && event->type() == QEvent::Resize) FitPictures();
  return QDialog::eventFilter(watched, event);
}

bool TGuideWindow::FollowLink(const QUrl& url) {
  const bool inGuide =
      url.scheme() == QStringLiteral("qrc") || (url.scheme().isEmpty() && !NamesOutsideFile(url));
  if (!inGuide) {
    QUrl target = url;
    if (url.scheme().isEmpty()) {
      const QString file = OutsideFile(url);
      // Returns false for a file that is not present; such links are normally unlinked at load.
      if (file.isEmpty()) return false;
      target = QUrl::fromLocalFile(file);
    }
    if (!Prompts().OpenExternal(target)) {
      Prompts().Error(this, QStringLiteral("No program of the desktop could open ") +
                                target.toDisplayString() + QLatin1Char('.'));
    }
    // True even when opening failed, since the error box has already told the user.
    return true;
  }
  const QString anchor = url.fragment();
  if (anchor.isEmpty()) return false;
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
    // Heading anchors in document order, with repeats kept when two headings give the same anchor.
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
  // Clearing the rows first lets a repeated call replace the list instead of adding to it.
  Table->setRowCount(0);
  QStringList seen;
  for (const QAction* action : actions) {
    const QList<QKeySequence> keys = action->shortcuts();
    if (keys.isEmpty()) continue;
    QString command = action->text().remove(QLatin1Char('&')).trimmed();
    // Drops a trailing ellipsis after the mnemonic marker is removed, so "&Open..." is listed as
    // "Open".
    if (command.endsWith(QStringLiteral("..."))) command.chop(3);
    QStringList texts;
    for (const QKeySequence& key : keys) texts << key.toString(QKeySequence::NativeText);
    const QString row = command + QLatin1Char('\t') + texts.join(QStringLiteral(", "));
    // A command that every document window has (Undo in each table) is listed once.
    if (seen.contains(row)) continue;
    seen << row;
    const int r = Table->rowCount();
    Table->insertRow(r);
    Table->setItem(r, 0, new QTableWidgetItem(command));
    Table->setItem(r, 1, new QTableWidgetItem(texts.join(QStringLiteral(", "))));
  }
  Table->resizeColumnToContents(0);
}

}  // namespace ui
