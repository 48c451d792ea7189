/*
 * Creates the frame's commands as QAction objects owned by the main window, stores them in the
 * given FrameMenus, then places them in the File, Edit, Tools, Window and Help menus of the menu
 * bar and in a "Commands" toolbar. A local helper builds each action from an icon index, a caption
 * with an & mnemonic and a hint string. Several actions sit in both a menu and the toolbar as the
 * same QAction object, so enabling, hiding or connecting one affects both places. The Recent files
 * and Window menus are created empty here, and WindowClose1, acFixedHeight and acProportionalView
 * are created but placed in no menu or toolbar.
 */
#include "ui/frame_menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "ui/icons.h"

namespace ui {

void BuildFrameMenus(QMainWindow* frame, FrameMenus& m) {
  // A hint "tip|status" gives the tooltip and the status bar text apart; otherwise both.
  auto action = [frame](int icon, const QString& caption, const QString& hint) {
    // A negative icon index, passed as -1 throughout below, gives an action with no icon; the
    // frame as parent owns each action and deletes it with itself.
    auto* a = new QAction(icon >= 0 ? StakIcon(icon) : QIcon(), caption, frame);
    // With no '|' in the hint, section 0 is the whole text, so tooltip and status tip are the
    // same; an empty hint leaves both empty.
    a->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    // Section 1 runs from the first '|' to the end: "Exit|Quits the application" gives the tooltip
    // "Exit" and the status text "Quits the application".
    a->setStatusTip(hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : hint);
    return a;
  };
  m.FileNew1 = action(kIconNew, QStringLiteral("&New"), QStringLiteral("Create new *.stak file"));
  m.FileOpen1 =
      action(kIconOpen, QStringLiteral("&Open..."), QStringLiteral("Load and import files"));
  m.FileOpen1->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  m.FileSave1 = action(kIconSave, QStringLiteral("&Save "), QStringLiteral("Save file"));
  m.FileSave1->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  m.FileSaveAs1 = action(-1, QStringLiteral("S&ave as..."), QString());
  m.FileExport1 = action(kIconExport, QStringLiteral("&Export..."),
                         QStringLiteral("Export to other file formats"));
  m.FileExportPicture1 = action(-1, QStringLiteral("Export pic&ture..."),
                                QStringLiteral("Save the cross section as an SVG or PNG picture"));
  m.FileImport1 = action(kIconImport, QStringLiteral("&Import..."),
                         QStringLiteral("Import from other file formats"));
  m.acPreferences = action(kIconPreferences, QStringLiteral("&Preferences"),
                           QStringLiteral("Preferences for user interface and import/export"));
  m.FileClose1 = action(kIconClose, QStringLiteral("&Close"),
                        QStringLiteral("Close current file without saving"));
  m.FileExit1 = action(-1, QStringLiteral("E&xit"), QStringLiteral("Exit|Quits the application"));
  m.EditUndo1 = action(kIconUndo, QStringLiteral("&Undo"), QStringLiteral("Undo the last change"));
  m.EditUndo1->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
  m.EditRedo1 =
      action(kIconRedo, QStringLiteral("&Redo"), QStringLiteral("Redo the change undone last"));
  // Qt treats the first sequence in the list as the primary one, which menus display; Ctrl+Y also
  // works but is not shown.
  m.EditRedo1->setShortcuts(
      {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
  m.WindowCascade2 = action(kIconCascade, QStringLiteral("&Cascade"), QStringLiteral("Cascade"));
  m.WindowTileHorizontal2 = action(kIconTileHorizontal, QStringLiteral("Tile &Horizontally"),
                                   QStringLiteral("Tile Horizontal"));
  m.WindowTileVertical2 = action(kIconTileVertical, QStringLiteral("&Tile Vertically"),
                                 QStringLiteral("Tile Vertical"));
  m.WindowClose1 = action(-1, QStringLiteral("C&lose"), QStringLiteral("Close"));
  m.Action1 = action(kIconHelp, QStringLiteral("&Help"), QString());
  m.UpdateCheck = action(-1, QStringLiteral("&Check for Update"), QString());
  m.HelpAbout1 = action(-1, QStringLiteral("&About..."), QString());
  m.HelpGuide1 = action(-1, QStringLiteral("&User guide"), QStringLiteral("The user guide"));
  // The platform's standard key for help contents, not a fixed key text, so it follows each
  // desktop's convention.
  m.HelpGuide1->setShortcut(QKeySequence::HelpContents);
  m.HelpShortcuts1 = action(-1, QStringLiteral("&Keyboard shortcuts"), QString());
  m.ToolsLineCalculator1 =
      action(-1, QStringLiteral("&Line calculator..."),
             QStringLiteral("Impedance, delay and losses of a trace on the stack-up"));
  m.acFixedHeight = action(-1, QStringLiteral("Fixed thickness"), QString());
  m.acProportionalView = action(-1, QStringLiteral("Semi proportional thickness "), QString());

  QMenuBar* bar = frame->menuBar();
  m.FileMenu = bar->addMenu(QStringLiteral("&File"));
  m.FileMenu->addActions({m.FileNew1, m.FileOpen1});
  // Inserted between Open and Save so that the File menu order is New, Open, Recent files, Save.
  m.RecentFilesMenu = m.FileMenu->addMenu(QStringLiteral("&Recent files"));
  m.FileMenu->addActions({m.FileSave1, m.FileSaveAs1});
  m.FileMenu->addSeparator();
  m.FileMenu->addActions({m.FileExport1, m.FileExportPicture1, m.FileImport1});
  m.FileMenu->addSeparator();
  m.FileMenu->addAction(m.acPreferences);
  m.FileMenu->addSeparator();
  m.FileMenu->addActions({m.FileClose1, m.FileExit1});
  QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
  edit->addActions({m.EditUndo1, m.EditRedo1});
  QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
  tools->addAction(m.ToolsLineCalculator1);
  // Only the menu title is created; the tile and cascade actions go to the toolbar below and not
  // into this menu.
  m.WindowMenu = bar->addMenu(QStringLiteral("&Window"));
  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->addActions({m.HelpGuide1, m.HelpShortcuts1, m.Action1, m.UpdateCheck, m.HelpAbout1});

  m.ToolBar = frame->addToolBar(QStringLiteral("Commands"));
  // QMainWindow::saveState and restoreState identify a toolbar by its object name, so renaming it
  // loses the stored toolbar position.
  m.ToolBar->setObjectName(QStringLiteral("ToolBar"));
  m.ToolBar->addActions({m.FileNew1, m.FileOpen1, m.FileSave1, m.FileExport1});
  m.ToolBar->addSeparator();
  m.ToolBar->addAction(m.acPreferences);
  m.ToolBar->addSeparator();
  m.ToolBar->addActions({m.WindowTileVertical2, m.WindowTileHorizontal2, m.WindowCascade2});
  // Set after the actions are added; the icons are drawn at 32 by 32 pixels whatever size the
  // theme would choose.
  m.ToolBar->setIconSize(QSize(32, 32));
}

}  // namespace ui
