#include "ui/frame_menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "ui/icons.h"

namespace ui {

FrameMenus::FrameMenus(QMainWindow* frame) {
  // A hint "tip|status" gives the tooltip and the status bar text apart; otherwise both.
  auto action = [frame](int icon, const QString& caption, const QString& hint) {
    auto* a = new QAction(icon >= 0 ? StakIcon(icon) : QIcon(), caption, frame);
    a->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    a->setStatusTip(hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : hint);
    return a;
  };
  FileNew1 = action(kIconNew, QStringLiteral("&New"), QStringLiteral("Create new *.stak file"));
  FileOpen1 =
      action(kIconOpen, QStringLiteral("&Open..."), QStringLiteral("Load and import files"));
  FileOpen1->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  FileSave1 = action(kIconSave, QStringLiteral("&Save "), QStringLiteral("Save file"));
  FileSave1->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  FileSaveAs1 = action(-1, QStringLiteral("S&ave as..."), QString());
  FileExport1 = action(kIconExport, QStringLiteral("&Export..."),
                       QStringLiteral("Export to other file formats"));
  FileExportPicture1 = action(-1, QStringLiteral("Export pic&ture..."),
                              QStringLiteral("Save the cross section as an SVG or PNG picture"));
  FileImport1 = action(kIconImport, QStringLiteral("&Import..."),
                       QStringLiteral("Import from other file formats"));
  acPreferences = action(kIconPreferences, QStringLiteral("&Preferences"),
                         QStringLiteral("Preferences for user interface and import/export"));
  FileClose1 = action(kIconClose, QStringLiteral("&Close"),
                      QStringLiteral("Close current file without saving"));
  FileExit1 = action(-1, QStringLiteral("E&xit"), QStringLiteral("Exit|Quits the application"));
  EditUndo1 = action(kIconUndo, QStringLiteral("&Undo"), QStringLiteral("Undo the last change"));
  EditUndo1->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
  EditRedo1 =
      action(kIconRedo, QStringLiteral("&Redo"), QStringLiteral("Redo the change undone last"));
  EditRedo1->setShortcuts(
      {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
  WindowCascade2 = action(kIconCascade, QStringLiteral("&Cascade"), QStringLiteral("Cascade"));
  WindowTileHorizontal2 = action(kIconTileHorizontal, QStringLiteral("Tile &Horizontally"),
                                 QStringLiteral("Tile Horizontal"));
  WindowTileVertical2 = action(kIconTileVertical, QStringLiteral("&Tile Vertically"),
                               QStringLiteral("Tile Vertical"));
  WindowClose1 = action(-1, QStringLiteral("C&lose"), QStringLiteral("Close"));
  Action1 = action(kIconHelp, QStringLiteral("&Help"), QString());
  UpdateCheck = action(-1, QStringLiteral("&Check for Update"), QString());
  HelpAbout1 = action(-1, QStringLiteral("&About..."), QString());
  HelpGuide1 = action(-1, QStringLiteral("&User guide"), QStringLiteral("The user guide"));
  HelpGuide1->setShortcut(QKeySequence::HelpContents);
  HelpShortcuts1 = action(-1, QStringLiteral("&Keyboard shortcuts"), QString());
  ToolsLineCalculator1 =
      action(-1, QStringLiteral("&Line calculator..."),
             QStringLiteral("Impedance, delay and losses of a trace on the stack-up"));
  acFixedHeight = action(-1, QStringLiteral("Fixed thickness"), QString());
  acProportionalView = action(-1, QStringLiteral("Semi proportional thickness "), QString());

  QMenuBar* bar = frame->menuBar();
  FileMenu = bar->addMenu(QStringLiteral("&File"));
  FileMenu->addActions({FileNew1, FileOpen1});
  RecentFilesMenu = FileMenu->addMenu(QStringLiteral("&Recent files"));
  FileMenu->addActions({FileSave1, FileSaveAs1});
  FileMenu->addSeparator();
  FileMenu->addActions({FileExport1, FileExportPicture1, FileImport1});
  FileMenu->addSeparator();
  FileMenu->addAction(acPreferences);
  FileMenu->addSeparator();
  FileMenu->addActions({FileClose1, FileExit1});
  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  edit->addActions({EditUndo1, EditRedo1});
  QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
  tools->addAction(ToolsLineCalculator1);
  WindowMenu = bar->addMenu(QStringLiteral("&Window"));
  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->addActions({HelpGuide1, HelpShortcuts1, Action1, UpdateCheck, HelpAbout1});

  ToolBar = frame->addToolBar(QStringLiteral("Commands"));
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->addActions({FileNew1, FileOpen1, FileSave1, FileExport1});
  ToolBar->addSeparator();
  ToolBar->addAction(acPreferences);
  ToolBar->addSeparator();
  ToolBar->addActions({WindowTileVertical2, WindowTileHorizontal2, WindowCascade2});
  ToolBar->setIconSize(QSize(32, 32));
}

}  // namespace ui
