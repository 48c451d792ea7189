/*
 * Makes the frame's commands as Qt actions owned by the frame, puts them into its menu bar and
 * toolbar, and keeps document windows from claiming the close keys. BuildFrameMenus fills a
 * FrameMenus in place, so its members hold actions only after it has run, and handlers can be
 * connected only then. SetStandardKeys gives several of those actions the platform's keys plus a
 * fixed one. Ctrl+W, File > Close's fixed key, is also what LeaveCloseKeysToTheFrame strips from
 * each document window's own menu, along with the platform's close keys.
 */
#include "ui/frame/frame_menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolBar>

#include "ui/frame/icons.h"

namespace ui {

// The fixed key is put first when the platform's list lacks it, which makes it the primary
// shortcut that the menu shows. When the platform already binds it, the list stays as the platform
// gives it, with no duplicate. Example: Quit on a platform without a quit key ends with just
// Ctrl+Q.
void SetStandardKeys(QAction* action, int standardKey, const char* fallback) {
  // The int is cast back to the enum, so callers must pass a QKeySequence::StandardKey value.
  QList<QKeySequence> keys =
      QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(standardKey));
  const QKeySequence own(QString::fromLatin1(fallback));
  if (!keys.contains(own)) keys.prepend(own);
  action->setShortcuts(keys);
}

namespace {

// A maximized document window keeps its title bar, so it never writes its title into the
// frame's: the frame names the document in front itself.
class DocumentWindowStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_Workspace_FillSpaceOnMaximize) return 1;
    // Every other hint goes to the base style, so only the maximize behaviour changes.
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

void LeaveCloseKeysToTheFrame(QMdiSubWindow* window) {
  // One style for every document window, made with the first and kept to the end.
  static QStyle* const style = new DocumentWindowStyle;
  window->setStyle(style);
  QMenu* menu = window->systemMenu();
  // A window without a system menu only gets the style.
  if (!menu) return;
  const QList<QKeySequence> close = QKeySequence::keyBindings(QKeySequence::Close);
  for (QAction* a : menu->actions()) {
    QList<QKeySequence> keys = a->shortcuts();
    const qsizetype before = keys.size();
    // Ctrl+W is matched on its own as well, since it is File > Close's fixed key and need not be
    // among the platform's close bindings.
    keys.removeIf([&](const QKeySequence& k) {
      return close.contains(k) || k == QKeySequence(QStringLiteral("Ctrl+W"));
    });
    // Only actions that lost a key are rewritten; an action whose only key was Ctrl+W is left with
    // none.
    if (keys.size() != before) a->setShortcuts(keys);
  }
}

void BuildFrameMenus(QMainWindow* frame, FrameMenus& m) {
  // A hint "tip|status" gives the tooltip and the status bar text apart; otherwise both.
  auto action = [frame](int icon, const QString& caption, const QString& hint) {
    // A negative index gives an action with no icon.
    auto* a = new QAction(icon >= 0 ? StakIcon(icon) : QIcon(), caption, frame);
    a->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    // Example: "Exit|Quits the application" gives the tooltip "Exit" and the status text "Quits
    // the application". Everything after the first bar goes to the status text, and an empty hint
    // leaves both empty.
    a->setStatusTip(hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : hint);
    return a;
  };
  m.FileNew1 = action(kIconNew, QStringLiteral("&New"), QStringLiteral("Create new *.stak file"));
  SetStandardKeys(m.FileNew1, QKeySequence::New, "Ctrl+N");
  m.FileOpen1 =
      action(kIconOpen, QStringLiteral("&Open..."), QStringLiteral("Load and import files"));
  SetStandardKeys(m.FileOpen1, QKeySequence::Open, "Ctrl+O");
  m.FileSave1 = action(kIconSave, QStringLiteral("&Save "), QStringLiteral("Save file"));
  SetStandardKeys(m.FileSave1, QKeySequence::Save, "Ctrl+S");
  m.FileSaveAs1 = action(-1, QStringLiteral("S&ave as..."), QString());
  SetStandardKeys(m.FileSaveAs1, QKeySequence::SaveAs, "Ctrl+Shift+S");
  m.FileExport1 = action(kIconExport, QStringLiteral("&Export..."),
                         QStringLiteral("Export to other file formats"));
  m.FileExportPicture1 = action(-1, QStringLiteral("Export pic&ture..."),
                                QStringLiteral("Save the cross section as an SVG or PNG picture"));
  m.FileApplyToDesign1 =
      action(-1, QStringLiteral("Appl&y to design..."),
             QStringLiteral("Set this stack-up into a KiCad board or a Sonnet project, keeping the "
                            "rest of it"));
  m.FileImport1 = action(kIconImport, QStringLiteral("&Import..."),
                         QStringLiteral("Import from other file formats"));
  m.acPreferences = action(kIconPreferences, QStringLiteral("&Preferences"),
                           QStringLiteral("Preferences for user interface and import/export"));
  m.FileClose1 = action(kIconClose, QStringLiteral("&Close"),
                        QStringLiteral("Close current file without saving"));
  // Ctrl+W here is the key that LeaveCloseKeysToTheFrame takes from every document window's menu,
  // so that the window menus do not also claim it.
  SetStandardKeys(m.FileClose1, QKeySequence::Close, "Ctrl+W");
  m.FileExit1 = action(-1, QStringLiteral("E&xit"), QStringLiteral("Exit|Quits the application"));
  SetStandardKeys(m.FileExit1, QKeySequence::Quit, "Ctrl+Q");
  m.EditUndo1 = action(kIconUndo, QStringLiteral("&Undo"), QStringLiteral("Undo the last change"));
  SetStandardKeys(m.EditUndo1, QKeySequence::Undo, "Ctrl+Z");
  m.EditRedo1 =
      action(kIconRedo, QStringLiteral("&Redo"), QStringLiteral("Redo the change undone last"));
  SetStandardKeys(m.EditRedo1, QKeySequence::Redo, "Ctrl+Shift+Z");
  // Ctrl+Y is appended after the standard redo keys, so it is never the primary one shown. It is
  // skipped where the platform already binds it.
  if (!m.EditRedo1->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Y")))) {
    m.EditRedo1->setShortcuts(m.EditRedo1->shortcuts() << QKeySequence(QStringLiteral("Ctrl+Y")));
  }
  // Captions and keys of the document's row commands; the keys themselves are the document's.
  auto row = [&](const QString& caption, const QString& hint) { return action(-1, caption, hint); };
  m.EditProperties1 = row(QStringLiteral("&Properties..."),
                          QStringLiteral("Open the dialog of the entry in the current row"));
  m.EditAddAbove1 =
      row(QStringLiteral("Add dielectric &above..."), QStringLiteral("Add new dielectric above"));
  m.EditAddBelow1 =
      row(QStringLiteral("Add dielectric &below..."), QStringLiteral("Add new dielectric below"));
  m.EditAdd1 = row(QStringLiteral("Add &metal or via..."), QStringLiteral("Add new metal or via"));
  m.EditClone1 = row(QStringLiteral("&Clone..."), QStringLiteral("Add a copy of the entry"));
  m.EditDelete1 = row(QStringLiteral("&Delete"), QStringLiteral("Delete the selected rows"));
  m.EditSplit1 = row(QStringLiteral("&Split dielectric..."),
                     QStringLiteral("Split into two dielectric layers"));
  m.EditMerge1 = row(QStringLiteral("M&erge dielectrics"),
                     QStringLiteral("Merge the selected dielectric layers"));
  m.EditMoveUp1 = row(QStringLiteral("Move &up"), QStringLiteral("Move up in list"));
  m.EditMoveDown1 = row(QStringLiteral("Move d&own"), QStringLiteral("Move down in list"));
  m.WindowCascade2 = action(kIconCascade, QStringLiteral("&Cascade"), QStringLiteral("Cascade"));
  m.WindowTileHorizontal2 = action(kIconTileHorizontal, QStringLiteral("Tile &Horizontally"),
                                   QStringLiteral("Tile Horizontal"));
  m.WindowTileVertical2 = action(kIconTileVertical, QStringLiteral("&Tile Vertically"),
                                 QStringLiteral("Tile Vertical"));
  m.WindowClose1 = action(-1, QStringLiteral("C&lose"), QStringLiteral("Close"));
  m.UpdateCheck = action(-1, QStringLiteral("&Check for Update"), QString());
  m.HelpAbout1 = action(-1, QStringLiteral("&About..."), QString());
  m.HelpGuide1 = action(-1, QStringLiteral("&User guide"), QStringLiteral("The user guide"));
  // Only the platform's first Help binding is set, with no fixed fallback: where the platform has
  // none, the guide has no key.
  m.HelpGuide1->setShortcut(QKeySequence::HelpContents);
  m.HelpShortcuts1 = action(-1, QStringLiteral("&Keyboard shortcuts"), QString());
  m.ToolsLineCalculator1 =
      action(-1, QStringLiteral("&Line calculator..."),
             QStringLiteral("Impedance, delay and losses of a trace on the stack-up"));
  // These two are made here but added to no menu or toolbar in this function.
  m.acFixedHeight = action(-1, QStringLiteral("Fixed thickness"), QString());
  m.acProportionalView = action(-1, QStringLiteral("Semi proportional thickness "), QString());

  QMenuBar* bar = frame->menuBar();
  // Menus appear in the order they are added, so this order is the menu bar's.
  m.FileMenu = bar->addMenu(QStringLiteral("&File"));
  m.FileMenu->addActions({m.FileNew1, m.FileOpen1});
  // It sits between Open and Save because addMenu appends at the menu's current end; its entries
  // are not filled here.
  m.RecentFilesMenu = m.FileMenu->addMenu(QStringLiteral("&Recent files"));
  m.FileMenu->addActions({m.FileSave1, m.FileSaveAs1});
  m.FileMenu->addSeparator();
  m.FileMenu->addActions(
      {m.FileExport1, m.FileExportPicture1, m.FileApplyToDesign1, m.FileImport1});
  m.FileMenu->addSeparator();
  m.FileMenu->addAction(m.acPreferences);
  m.FileMenu->addSeparator();
  m.FileMenu->addActions({m.FileClose1, m.FileExit1});
  m.EditMenu = bar->addMenu(QStringLiteral("&Edit"));
  m.EditMenu->addActions({m.EditUndo1, m.EditRedo1});
  m.EditMenu->addSeparator();
  m.EditMenu->addActions({m.EditProperties1, m.EditAddAbove1, m.EditAddBelow1, m.EditAdd1,
                          m.EditClone1, m.EditDelete1});
  m.EditMenu->addSeparator();
  m.EditMenu->addActions({m.EditSplit1, m.EditMerge1, m.EditMoveUp1, m.EditMoveDown1});
  QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
  tools->addAction(m.ToolsLineCalculator1);
  m.WindowMenu = bar->addMenu(QStringLiteral("&Window"));
  QMenu* help = bar->addMenu(QStringLiteral("&Help"));
  help->addActions({m.HelpGuide1, m.HelpShortcuts1, m.UpdateCheck, m.HelpAbout1});

  m.ToolBar = frame->addToolBar(QStringLiteral("Commands"));
  // QMainWindow's saved state names toolbars by object name, so this lets a saved layout find the
  // toolbar again.
  m.ToolBar->setObjectName(QStringLiteral("ToolBar"));
  m.ToolBar->addActions({m.FileNew1, m.FileOpen1, m.FileSave1, m.FileExport1});
  m.ToolBar->addSeparator();
  m.ToolBar->addAction(m.acPreferences);
  m.ToolBar->addSeparator();
  m.ToolBar->addActions({m.WindowTileVertical2, m.WindowTileHorizontal2, m.WindowCascade2});
  // Matches the 32-pixel picture each StakIcon holds, so toolbar icons use that picture as drawn.
  m.ToolBar->setIconSize(QSize(32, 32));
}

}  // namespace ui
