// The frame's commands as actions (icon, caption, hints, shortcuts), its menu bar and its
// toolbar. What a command does is the frame's: it connects each action to its handler.
#pragma once

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace ui {

class FrameMenus {
 public:
  // The actions belong to `frame`; the menus go into its menu bar, the toolbar into it.
  explicit FrameMenus(QMainWindow* frame);

  QAction* FileNew1;
  QAction* FileOpen1;
  QAction* FileSave1;
  QAction* FileSaveAs1;
  QAction* FileExport1;
  QAction* FileImport1;
  QAction* FileExportPicture1;
  QAction* acPreferences;
  QAction* FileClose1;
  QAction* FileExit1;
  QAction* EditUndo1;
  QAction* EditRedo1;
  QAction* WindowCascade2;
  QAction* WindowTileHorizontal2;
  QAction* WindowTileVertical2;
  QAction* WindowClose1;
  QAction* Action1;
  QAction* UpdateCheck;
  QAction* HelpAbout1;
  QAction* HelpGuide1;
  QAction* HelpShortcuts1;
  QAction* ToolsLineCalculator1;
  // Not in the frame's menus: the cross-section windows' context menus show them.
  QAction* acFixedHeight;
  QAction* acProportionalView;

  QMenu* FileMenu;
  QMenu* RecentFilesMenu;  // filled by the frame before it is shown
  QMenu* WindowMenu;       // likewise
  QToolBar* ToolBar;
};

}  // namespace ui
