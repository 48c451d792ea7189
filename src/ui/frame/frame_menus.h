// The frame's commands as actions (icon, caption, hints, shortcuts), its menu bar and its
// toolbar. What a command does is the frame's: it connects each action to its handler.
#pragma once

class QAction;
class QMainWindow;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace ui {

// The frame's actions and menus; the frame is one (TMainForm derives from it).
struct FrameMenus {
  QAction* FileNew1;
  QAction* FileOpen1;
  QAction* FileSave1;
  QAction* FileSaveAs1;
  QAction* FileExport1;
  QAction* FileApplyToDesign1;
  QAction* FileImport1;
  QAction* FileExportPicture1;  // the active document's cross-section as a picture
  QAction* acPreferences;
  QAction* FileClose1;
  QAction* FileExit1;
  // Undo and redo of the active document; captions name its step.
  QAction* EditUndo1;
  QAction* EditRedo1;
  // The active document's row commands, for the Edit menu: each runs that document's action
  // of the same name and shows its keys, which work in the document's tables.
  QAction* EditProperties1;
  QAction* EditAddAbove1;
  QAction* EditAddBelow1;
  QAction* EditAdd1;
  QAction* EditClone1;
  QAction* EditDelete1;
  QAction* EditSplit1;
  QAction* EditMerge1;
  QAction* EditMoveUp1;
  QAction* EditMoveDown1;
  QAction* WindowCascade2;
  QAction* WindowTileHorizontal2;
  QAction* WindowTileVertical2;
  QAction* WindowClose1;
  QAction* UpdateCheck;
  QAction* HelpAbout1;
  QAction* HelpGuide1;      // the user guide, offline (F1)
  QAction* HelpShortcuts1;  // every shortcut, from the actions themselves
  // Tools > Line calculator: the impedance of a trace on the active document's stack-up.
  QAction* ToolsLineCalculator1;
  // Not in the frame's menus: the cross-section windows' context menus show them.
  QAction* acFixedHeight;
  QAction* acProportionalView;

  QMenu* FileMenu;
  QMenu* EditMenu;
  QMenu* RecentFilesMenu;  // "Recent files": the last eight files, filled before it is shown
  QMenu* WindowMenu;       // its arrangement commands, then one entry per open document
  QToolBar* ToolBar;
};

// The platform's keys for a standard command, with `fallback` added when the platform has
// none or others (Ctrl+Q where the platform has no quit key).
void SetStandardKeys(QAction* action, int standardKey, const char* fallback);

// A document window's own menu closes it with the platform's close keys, which would make
// File > Close's keys ambiguous: they are left to the frame's command. Maximized, the window
// keeps its title bar and leaves the frame's title alone.
void LeaveCloseKeysToTheFrame(QMdiSubWindow* window);

// Makes the actions (they belong to `frame`), puts the menus into its menu bar and the toolbar
// into it.
void BuildFrameMenus(QMainWindow* frame, FrameMenus& menus);

}  // namespace ui
