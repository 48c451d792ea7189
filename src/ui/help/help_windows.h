// Help that works offline: the user guide read from the program's own resources, and the list of
// keyboard shortcuts taken from the actions themselves.
#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

class QAction;
class QTableWidget;
class QTextBrowser;

namespace ui {

// The guide's resource path (Markdown; its pictures lie beside it under images/).
inline constexpr char kGuideResource[] = ":/guide/guide.md";

// The anchor a heading gets: small letters, digits and hyphens, blanks become hyphens, other
// characters are dropped (as the usual Markdown renderers make them).
QString HeadingAnchor(const QString& heading);

class TGuideWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TGuideWindow(QWidget* parent = nullptr);

  QTextBrowser* Browser;

  // Follows a link of the guide: "#anchor" scrolls to that heading; a web address, or a file
  // beside the installed guide (the README), opens with the desktop, and a message says when
  // it cannot. Returns false for an anchor no heading has and a file that is not there.
  bool FollowLink(const QUrl& url);
  // The headings' anchors, in the guide's order.
  QStringList Anchors() const;
  // Where the files the guide links to are looked for (by default the installed
  // documentation folder); reloads the guide, so links to files missing there are plain text.
  void SetDocumentFolder(const QString& folder);
  // The local file a relative link names, found in the document folder; empty when none.
  QString OutsideFile(const QUrl& url) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Load();
  void UnlinkMissingFiles();
  // Pictures wider than the view are drawn at its width, the others at their own size.
  void FitPictures();

  QString documentFolder_;
  QHash<QString, QSize> pictureSizes_;
  int fittedWidth_ = -1;
};

class TShortcutsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TShortcutsDialog(QWidget* parent = nullptr);

  QTableWidget* Table;

  // One row per action with a shortcut: its command (without the "&") and its keys.
  void ShowActions(const QList<QAction*>& actions);
};

}  // namespace ui
