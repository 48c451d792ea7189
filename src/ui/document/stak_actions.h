// The document window's editing commands as actions (caption, hint, icon), the toolbars of the
// three table tabs, the tab control's context menu, and the rules that enable the commands.
#pragma once

#include <QString>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace ui {

// What the enabling rules look at; rows count from 1 as in the tables.
struct StakActionState {
  enum class Tab { Dielectrics, Metals, Vias, Text };
  Tab tab = Tab::Dielectrics;
  int dielectricCount = 0;
  int metalCount = 0;
  int viaCount = 0;
  int dielectricRow = 1;
  int metalRow = 1;
  int viaRow = 1;
  int selectionTop = 1;
  int selectionBottom = 1;
  // Names of the steps undo and redo would take; empty when there is none.
  QString undoStep;
  QString redoStep;
};

class StakActions {
 public:
  // The actions and the menu belong to `owner`; the toolbars to the tab that shows them.
  explicit StakActions(QWidget* owner);

  QAction* Edit1;
  QAction* Delete1;
  QAction* AddClone;
  QAction* Add1;
  QAction* AddDielectricAbove1;
  QAction* AddDielectricBelow1;
  QAction* AddMetalHere;
  QAction* AddViaHere;
  QAction* MoveUp1;
  QAction* MoveDown1;
  QAction* Split1;
  QAction* Merge1;
  QAction* LineCalculator1;  // the line calculator on the metal of the current row
  QAction* Undo1;
  QAction* Redo1;

  QToolBar* ActionToolBar1;  // Metals
  QToolBar* ActionToolBar2;  // Vias
  QToolBar* ActionToolBar3;  // Dielectrics
  QMenu* PopupMenu1;

  // Rule E: the current row of the active table holds an entry (one dielectric row selected).
  static bool RuleE(const StakActionState& s);
  // "Undo <step name>" ("Redo ..."), or the bare word when there is no step.
  static QString UndoCaption(const QString& step);
  static QString RedoCaption(const QString& step);
  void Update(const StakActionState& s);
  // Makes the row commands' keys work in the three tables, each command in the tables it acts
  // on.
  void AddRowKeys(QWidget* dielectrics, QWidget* metals, QWidget* vias);
  void SetIconSize(int pixels);
};

}  // namespace ui
