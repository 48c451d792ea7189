// Help that works offline: the guide inside the editor, the list of shortcuts, the About box.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFragment>
#include <QTextImageFormat>
#include <algorithm>

#include "editor_test_support.h"
#include "ui/document/stak_form.h"
#include "ui/help/help_windows.h"

using editor_test::EditorTest;
using ui::TStakForm;

namespace {

QString GuideText() {
  QFile file(QString::fromLatin1(ui::kGuideResource));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QString::fromUtf8(file.readAll());
}

}  // namespace

TEST_F(EditorTest, F1ShowsTheGuideWhoseLinksAndPicturesAllLeadSomewhere) {
  Start();
  EXPECT_EQ(frame->HelpGuide1->shortcut(), QKeySequence(QKeySequence::HelpContents));
  frame->activateWindow();
  QTest::keyClick(frame.get(), Qt::Key_F1);
  ASSERT_NE(frame->GuideWindow, nullptr);
  EXPECT_TRUE(frame->GuideWindow->isVisible());
  ui::TGuideWindow& guide = *frame->GuideWindow;
  EXPECT_FALSE(guide.Browser->toPlainText().isEmpty());

  // Every link to a section of the guide finds its heading; the last one is scrolled to.
  const QString text = GuideText();
  const QStringList anchors = guide.Anchors();
  QRegularExpression link(QStringLiteral("\\]\\(#([^)]+)\\)"));
  int links = 0;
  QString last;
  for (auto it = link.globalMatch(text); it.hasNext();) {
    const QString anchor = it.next().captured(1);
    EXPECT_TRUE(anchors.contains(anchor)) << anchor.toStdString();
    ++links;
    last = anchor;
  }
  ASSERT_GT(links, 0);
  guide.resize(600, 300);
  QApplication::processEvents();
  guide.Browser->verticalScrollBar()->setValue(0);
  EXPECT_TRUE(guide.FollowLink(QUrl(QStringLiteral("#") + last)));
  // The heading is at the top of the view, as far as the scroll bar reaches.
  QTextDocument* document = guide.Browser->document();
  int headingTop = -1;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().headingLevel() > 0 && ui::HeadingAnchor(block.text()) == last) {
      headingTop = static_cast<int>(document->documentLayout()->blockBoundingRect(block).top());
      break;
    }
  }
  ASSERT_GE(headingTop, 0);
  const QScrollBar* bar = guide.Browser->verticalScrollBar();
  EXPECT_EQ(bar->value(), std::min(headingTop, bar->maximum()));
  EXPECT_GT(bar->maximum(), 0) << "the guide fits one view";
  EXPECT_FALSE(guide.FollowLink(QUrl(QStringLiteral("#no-such-section"))));
  // A web address goes to the desktop's browser.
  EXPECT_TRUE(guide.FollowLink(QUrl(QStringLiteral("https://example.org/"))));
  EXPECT_EQ(prompts.opened, QStringList({"https://example.org/"}));

  // Every picture the guide names is in the program and loads.
  QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
  for (auto it = picture.globalMatch(text); it.hasNext();) {
    const QString path = it.next().captured(1);
    const QString resource = QStringLiteral(":/guide/") + path;
    EXPECT_TRUE(QFile::exists(resource)) << path.toStdString();
    EXPECT_FALSE(QImage(resource).isNull()) << path.toStdString();
  }
}

namespace {

// The guide's pictures as drawn (their widths) and the addresses of its links.
struct Drawn {
  std::vector<int> pictureWidths;
  QStringList links;
};

Drawn DrawnGuide(const QTextBrowser& browser) {
  Drawn drawn;
  for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (f.isImageFormat()) {
        drawn.pictureWidths.push_back(static_cast<int>(f.toImageFormat().width()));
      }
      if (f.isAnchor() && !f.anchorHref().isEmpty()) drawn.links << f.anchorHref();
    }
  }
  return drawn;
}

}  // namespace

// A picture wider than the viewer is drawn at its width, also after the viewer is resized; a
// narrow one keeps its own size.
TEST_F(EditorTest, TheGuidesPicturesFitTheViewersWidth) {
  Start();
  frame->HelpGuide1->trigger();
  ui::TGuideWindow& guide = *frame->GuideWindow;
  // The widest picture of the guide, from its file.
  int widest = 0;
  QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
  for (auto it = picture.globalMatch(GuideText()); it.hasNext();) {
    widest = std::max(widest, QImage(QStringLiteral(":/guide/") + it.next().captured(1)).width());
  }
  ASSERT_GT(widest, 700);
  for (const int width : {600, 1400, 450}) {
    SCOPED_TRACE(width);
    guide.resize(width, 500);
    QApplication::processEvents();
    const int room = guide.Browser->viewport()->width();
    const Drawn drawn = DrawnGuide(*guide.Browser);
    ASSERT_FALSE(drawn.pictureWidths.empty());
    const int largest = *std::max_element(drawn.pictureWidths.begin(), drawn.pictureWidths.end());
    EXPECT_LE(largest, room);
    EXPECT_EQ(
        largest,
        std::min(widest, room - 2 * static_cast<int>(guide.Browser->document()->documentMargin())));
  }
}

// The guide's link to the README opens the installed README with the desktop; where there is
// none, the text is no link at all.
TEST_F(EditorTest, TheGuidesLinksToOtherFilesOpenThemOrAreNoLinks) {
  Start();
  frame->HelpGuide1->trigger();
  ui::TGuideWindow& guide = *frame->GuideWindow;
  const QUrl readme(QStringLiteral("../README.md#install"));
  ASSERT_TRUE(GuideText().contains(QStringLiteral("[README](../README.md#install)")));

  // Installed beside the guide: a link that opens it.
  QFile file(files.filePath(QStringLiteral("README.md")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("# Stakwise\n");
  file.close();
  guide.SetDocumentFolder(files.path());
  EXPECT_TRUE(DrawnGuide(*guide.Browser).links.contains(readme.toString()));
  EXPECT_TRUE(guide.FollowLink(readme));
  EXPECT_EQ(prompts.opened, QStringList({QUrl::fromLocalFile(file.fileName()).toString()}));
  // The desktop cannot open it: said so.
  prompts.externalOpens = false;
  EXPECT_TRUE(guide.FollowLink(readme));
  ASSERT_EQ(prompts.Texts("error").size(), 1);
  EXPECT_TRUE(prompts.Texts("error").front().contains(QStringLiteral("README.md")));

  // Not there: plain text that does nothing, and no link to click.
  prompts.opened.clear();
  QTemporaryDir empty;
  guide.SetDocumentFolder(empty.path());
  for (const QString& link : DrawnGuide(*guide.Browser).links) {
    EXPECT_TRUE(link.startsWith(QLatin1Char('#')) || QUrl(link).scheme() == QLatin1String("https"))
        << link.toStdString();
  }
  EXPECT_TRUE(guide.Browser->toPlainText().contains(QStringLiteral("is in the README.")));
  EXPECT_FALSE(guide.FollowLink(readme));
  EXPECT_TRUE(prompts.opened.isEmpty());
}

TEST(HeadingAnchor, MadeAsTheUsualMarkdownRenderersMakeThem) {
  EXPECT_EQ(ui::HeadingAnchor(QStringLiteral("Bringing a stack-up in")),
            QStringLiteral("bringing-a-stack-up-in"));
  EXPECT_EQ(ui::HeadingAnchor(QStringLiteral("Files: what each keeps (and drops)")),
            QStringLiteral("files-what-each-keeps-and-drops"));
  EXPECT_EQ(ui::HeadingAnchor(QStringLiteral("  The `check` command ")),
            QStringLiteral("the-check-command"));
}

TEST_F(EditorTest, KeyboardShortcutsAreListedFromTheActionsThemselves) {
  Start();
  frame->OpenDocument(QStringLiteral(STAKWISE_EXAMPLES "/rf_board_4layer.stak"));
  frame->HelpShortcuts1->trigger();
  ASSERT_NE(frame->ShortcutsDialog, nullptr);
  const QTableWidget& table = *frame->ShortcutsDialog->Table;
  QStringList rows;
  for (int r = 0; r < table.rowCount(); ++r) {
    rows << table.item(r, 0)->text() + " = " + table.item(r, 1)->text();
  }
  // Every action of the frame and its windows that has keys is there, once.
  for (QAction* action : frame->findChildren<QAction*>()) {
    if (action->shortcut().isEmpty()) continue;
    QString command = action->text().remove(QLatin1Char('&')).trimmed();
    if (command.endsWith(QStringLiteral("..."))) command.chop(3);
    const QString keys = action->shortcut().toString(QKeySequence::NativeText);
    bool found = false;
    for (const QString& row : rows) found |= row.startsWith(command + " = ") && row.contains(keys);
    EXPECT_TRUE(found) << command.toStdString() << " " << keys.toStdString();
  }
  EXPECT_TRUE(rows.contains(QStringLiteral("User guide = F1"))) << rows.join("\n").toStdString();
  EXPECT_EQ(rows.removeDuplicates(), 0);
}

TEST_F(EditorTest, StandardKeysAndTheTablesRowKeysWork) {
  Start();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  auto keys = [](QAction* a) {
    QStringList texts;
    for (const QKeySequence& k : a->shortcuts()) texts << k.toString(QKeySequence::PortableText);
    return texts;
  };
  // The standard commands have the usual keys on every platform.
  const std::pair<QAction*, const char*> standard[] = {
      {frame->FileNew1, "Ctrl+N"},   {frame->FileOpen1, "Ctrl+O"},
      {frame->FileSave1, "Ctrl+S"},  {frame->FileSaveAs1, "Ctrl+Shift+S"},
      {frame->FileClose1, "Ctrl+W"}, {frame->FileExit1, "Ctrl+Q"},
      {frame->EditUndo1, "Ctrl+Z"},  {frame->EditRedo1, "Ctrl+Shift+Z"},
      {frame->EditRedo1, "Ctrl+Y"},
  };
  for (const auto& [action, key] : standard) {
    EXPECT_TRUE(keys(action).contains(key)) << action->text().toStdString() << " " << key;
  }

  // Ctrl+N makes a document and Ctrl+W closes it.
  QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(frame->Documents().size(), 1);
  TStakForm* doc = frame->Documents().front();
  editor_test::AddLines(
      doc, {"DIEL 1 1 1 0 0 0 \"Air\"", "DIEL 10 4 1 0 0 0 \"a\"", "DIEL 20 4 1 0 0 0 \"b\""});
  doc->document.MarkSaved();

  // Return opens the row's dialog, Delete deletes the row: in the table that has the focus.
  doc->PageControl1->setCurrentWidget(doc->DielectricsSheet);
  doc->DielectricGrid->setFocus();
  doc->SetCurrentRow(doc->DielectricGrid, 2);
  QApplication::processEvents();
  prompts.onDialog = editor_test::Cancel;
  QTest::keyClick(doc->DielectricGrid, Qt::Key_Return);
  ASSERT_EQ(prompts.dialogsShown.size(), 1u);
  EXPECT_NE(dynamic_cast<ui::TDielectricDialog*>(prompts.dialogsShown[0]), nullptr);
  QTest::keyClick(doc->DielectricGrid, Qt::Key_Delete);
  EXPECT_EQ(doc->Stak().DielectricCount(), 2);
  EXPECT_EQ(doc->Stak().GetDielectric(1)->name, "b");

  // The Edit menu holds the row commands with their keys, and runs them on the active document.
  frame->UpdateEditMenu();
  EXPECT_TRUE(frame->EditDelete1->text().endsWith(
      QLatin1Char('\t') + QKeySequence(QKeySequence::Delete).toString(QKeySequence::NativeText)))
      << frame->EditDelete1->text().toStdString();
  EXPECT_TRUE(frame->EditProperties1->isEnabled());
  EXPECT_FALSE(frame->EditMoveUp1->isEnabled());  // a dielectric keeps its place
  frame->EditAddBelow1->trigger();
  EXPECT_EQ(prompts.dialogsShown.size(), 2u);

  // Ctrl+W closes the document; Ctrl+Q the frame.
  doc->document.MarkSaved();
  QTest::keyClick(frame.get(), Qt::Key_W, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_TRUE(frame->Documents().isEmpty());
  QTest::keyClick(frame.get(), Qt::Key_Q, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_FALSE(frame->isVisible());
}

TEST_F(EditorTest, AboutBoxNamesTheVersionAndTheLicence) {
  Start();
  prompts.onDialog = [](QDialog* dialog) {
    auto* about = static_cast<ui::TAboutBox*>(dialog);
    about->show();
    EXPECT_EQ(about->License->text(), QStringLiteral("Licence GPL-3.0-or-later"));
    EXPECT_TRUE(about->License->isVisible());
    // The build's version and date, not a date of long ago.
    EXPECT_EQ(about->Version->text(),
              QStringLiteral("Version " STAKWISE_VERSION ", built ") + ui::BuildDate());
    const QDate built = QDate::fromString(ui::BuildDate(), Qt::ISODate);
    EXPECT_TRUE(built.isValid()) << ui::BuildDate().toStdString();
    EXPECT_GE(built.year(), 2024);
    return QDialog::Accepted;
  };
  frame->HelpAbout1->trigger();
  EXPECT_EQ(prompts.dialogsShown.size(), 1u);
}
