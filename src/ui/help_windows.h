// Help that works offline: the user guide read from the program's own resources, and the list of
// keyboard shortcuts taken from the actions themselves.
#pragma once

#include <QDialog>
#include <QList>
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

  // Follows a link of the guide: "#anchor" scrolls to that heading, a web address opens
  // outside. Returns false for an anchor no heading has.
  bool FollowLink(const QUrl& url);
  // The headings' anchors, in the guide's order.
  QStringList Anchors() const;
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
