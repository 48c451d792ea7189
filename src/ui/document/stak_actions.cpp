/*
 * Builds a document window's commands as QActions, with their keys, three toolbars and a context
 * menu, and keeps their enabled state and undo captions current. The constructor comes first, and
 * AddRowKeys then attaches the row commands to the three tables. Update takes a StakActionState
 * (tab, rows, counts, selection, and undo and redo steps) and sets each command from it. Toolbar
 * items are copies that follow their command, so only the commands need updating.
 */
#include "ui/document/stak_actions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>

#include "ui/frame/icons.h"

namespace ui {

namespace {

// A toolbar button with its own caption that runs (and follows the state of) a command.
void AddToolButton(QToolBar* bar, QAction* command, const QString& caption) {
  // The item belongs to the toolbar and has its own caption, so mnemonics can differ from one
  // toolbar to another while the command stays the same.
  auto* item = new QAction(command->icon(), caption, bar);
  item->setToolTip(command->toolTip());
  item->setStatusTip(command->statusTip());
  item->setEnabled(command->isEnabled());
  QObject::connect(item, &QAction::triggered, command, &QAction::trigger);
  // Keeps the copy's enabled state and tooltip in step when the command changes; its text and icon
  // are not followed.
  QObject::connect(command, &QAction::changed, item, [item, command] {
    item->setEnabled(command->isEnabled());
    item->setToolTip(command->toolTip());
  });
  bar->addAction(item);
}

}  // namespace

StakActions::StakActions(QWidget* owner) {
  auto action = [owner](int icon, const QString& caption, const QString& hint) {
    auto* a = new QAction(StakIcon(icon), caption, owner);
    // With no hint, the tooltip is the caption without its mnemonic ampersands, so Clone gets
    // "Clone".
    a->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
    a->setStatusTip(hint);
    return a;
  };
  Edit1 = action(kIconEdit, QStringLiteral("Edit"), QStringLiteral("Edit settings"));
  Delete1 = action(kIconDelete, QStringLiteral("Delete"), QStringLiteral("Delete "));
  AddClone = action(kIconClone, QStringLiteral("Clone"), QString());
  Add1 = action(kIconAdd, QStringLiteral("Add"), QStringLiteral("Add new metal or via"));
  AddDielectricAbove1 = action(kIconAddAbove, QStringLiteral("Add dielectric above..."),
                               QStringLiteral("Add new dielectric above"));
  AddDielectricBelow1 = action(kIconAddBelow, QStringLiteral("Add dielectric below..."),
                               QStringLiteral("Add new dielectric below"));
  AddMetalHere = action(kIconAddMetal, QStringLiteral("Add new metal here..."),
                        QStringLiteral("Add new metal to this position"));
  AddViaHere = action(kIconAddVia, QStringLiteral("Add new via here..."),
                      QStringLiteral("Add new via to this position"));
  MoveUp1 = action(kIconMoveUp, QStringLiteral("Move up"),
                   QStringLiteral("Move up in list (physical position unchanged)"));
  MoveDown1 = action(kIconMoveDown, QStringLiteral("Move down"),
                     QStringLiteral("Move down in list (physical position unchanged)"));
  Split1 = action(kIconSplit, QStringLiteral("Split dielectric..."),
                  QStringLiteral("Split into two dielectric layers"));
  Merge1 = action(kIconMerge, QStringLiteral("Merge dielectrics"),
                  QStringLiteral("Merge multiple dielectric layers, calculates effective epsilon"));
  LineCalculator1 = action(-1, QStringLiteral("Line calculator..."),
                           QStringLiteral("Impedance of a trace on this metal"));
  // Undo and Redo start with the bare captions that an empty step gives.
  Undo1 = action(kIconUndo, UndoCaption({}), QStringLiteral("Undo the last change"));
  Redo1 = action(kIconRedo, RedoCaption({}), QStringLiteral("Redo the change undone last"));

  // Keys of the row commands work in the tables they act on (see AddRowKeys), so that a cell
  // being edited keeps Delete and Return for its text.
  auto keys = [](QAction* a, std::initializer_list<QKeySequence> sequences) {
    a->setShortcuts(QList<QKeySequence>(sequences));
    // A WidgetShortcut key fires only while a widget holding the action has focus, so these keys
    // do nothing until AddRowKeys adds the actions to the tables.
    a->setShortcutContext(Qt::WidgetShortcut);
  };
  keys(Edit1, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  keys(Delete1, {QKeySequence(QKeySequence::Delete)});
  keys(AddClone, {QKeySequence(QStringLiteral("Ctrl+D"))});
  keys(Add1, {QKeySequence(Qt::Key_Insert)});
  // Insert is bound to both Add1 and AddDielectricBelow1; AddRowKeys puts them on different
  // tables, so the focused table decides which one runs.
  keys(AddDielectricBelow1, {QKeySequence(Qt::Key_Insert)});
  keys(AddDielectricAbove1, {QKeySequence(QStringLiteral("Shift+Ins"))});
  keys(Split1, {QKeySequence(QStringLiteral("Ctrl+T"))});
  keys(Merge1, {QKeySequence(QStringLiteral("Ctrl+J"))});
  keys(MoveUp1, {QKeySequence(QStringLiteral("Ctrl+Up"))});
  keys(MoveDown1, {QKeySequence(QStringLiteral("Ctrl+Down"))});
  keys(LineCalculator1, {QKeySequence(QStringLiteral("Ctrl+L"))});

  auto toolbar = [] {
    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
  };
  ActionToolBar1 = toolbar();
  ActionToolBar2 = toolbar();
  ActionToolBar3 = toolbar();
  // ActionToolBar3 carries the dielectric commands; ActionToolBar1 and ActionToolBar2 carry the
  // same row commands: Add, Clone and the list-order moves.
  AddToolButton(ActionToolBar3, Edit1, QStringLiteral("&Edit"));
  AddToolButton(ActionToolBar3, Delete1, QStringLiteral("De&lete"));
  AddToolButton(ActionToolBar3, AddDielectricAbove1, QStringLiteral("&Add dielectric above..."));
  AddToolButton(ActionToolBar3, AddDielectricBelow1, QStringLiteral("A&dd dielectric below..."));
  AddToolButton(ActionToolBar3, Split1, QStringLiteral("&Split dielectric..."));
  AddToolButton(ActionToolBar3, Merge1, QStringLiteral("&Merge dielectrics"));
  for (QToolBar* bar : {ActionToolBar1, ActionToolBar2}) {
    AddToolButton(bar, Edit1, QStringLiteral("&Edit"));
    AddToolButton(bar, Delete1, QStringLiteral("&Delete"));
    AddToolButton(bar, Add1, QStringLiteral("&Add"));
    AddToolButton(bar, AddClone, QStringLiteral("&Clone"));
    bar->addSeparator();
    AddToolButton(bar, MoveUp1, QStringLiteral("&Move up"));
    AddToolButton(bar, MoveDown1, QStringLiteral("M&ove down"));
  }
  for (QToolBar* bar : {ActionToolBar3, ActionToolBar1, ActionToolBar2}) {
    bar->addSeparator();
    AddToolButton(bar, Undo1, QStringLiteral("Undo"));
    AddToolButton(bar, Redo1, QStringLiteral("Redo"));
  }

  // The menu holds all commands except AddMetalHere, AddViaHere, Undo and Redo, whatever the tab;
  // Update disables the ones that do not apply.
  PopupMenu1 = new QMenu(owner);
  PopupMenu1->addAction(Edit1);
  PopupMenu1->addAction(Delete1);
  QMenu* add = PopupMenu1->addMenu(QStringLiteral("Add"));
  add->addActions({Add1, AddClone, AddDielectricAbove1, AddDielectricBelow1});
  QMenu* order = PopupMenu1->addMenu(QStringLiteral("Change list order"));
  order->addActions({MoveUp1, MoveDown1});
  PopupMenu1->addAction(Split1);
  PopupMenu1->addAction(Merge1);
  PopupMenu1->addAction(LineCalculator1);
}

// Each table gets only the commands that act on it, so a key shared by two commands runs the one
// belonging to the focused table.
void StakActions::AddRowKeys(QWidget* dielectrics, QWidget* metals, QWidget* vias) {
  // One key, one command per table: Insert adds a dielectric below or a metal or via.
  dielectrics->addActions(
      {Edit1, Delete1, AddClone, AddDielectricAbove1, AddDielectricBelow1, Split1, Merge1});
  for (QWidget* table : {metals, vias}) {
    table->addActions({Edit1, Delete1, AddClone, Add1, MoveUp1, MoveDown1});
  }
  // Split and the line calculator are added to the metals table only, not to the vias table.
  metals->addActions({Split1, LineCalculator1});
}

// Edit, Delete and Clone need the row to be no greater than the tab's count, and on the dielectric
// tab a single selected row; the text tab never allows them. Example: with 3 metals, metalRow 3
// enables them and metalRow 4 does not.
bool StakActions::RuleE(const StakActionState& s) {
  switch (s.tab) {
    case StakActionState::Tab::Dielectrics:
      return s.dielectricRow <= s.dielectricCount && s.selectionTop == s.selectionBottom;
    case StakActionState::Tab::Metals:
      return s.metalRow <= s.metalCount;
    case StakActionState::Tab::Vias:
      return s.viaRow <= s.viaCount;
    case StakActionState::Tab::Text:
      break;
  }
  return false;
}

void StakActions::Update(const StakActionState& s) {
  using Tab = StakActionState::Tab;
  const bool dielectrics = s.tab == Tab::Dielectrics;
  const bool metalsOrVias = s.tab == Tab::Metals || s.tab == Tab::Vias;
  const bool ruleE = RuleE(s);
  Edit1->setEnabled(ruleE);
  Delete1->setEnabled(ruleE);
  AddClone->setEnabled(ruleE);
  Add1->setEnabled(metalsOrVias);
  // Adding above needs an existing dielectric, while adding below also works on an empty list.
  AddDielectricAbove1->setEnabled(dielectrics && s.dielectricCount > 0);
  AddDielectricBelow1->setEnabled(dielectrics);
  const bool dielectricHere = dielectrics && s.dielectricRow <= s.dielectricCount;
  AddMetalHere->setEnabled(dielectricHere);
  AddViaHere->setEnabled(dielectricHere);
  MoveUp1->setEnabled(metalsOrVias);
  MoveDown1->setEnabled(metalsOrVias);
  LineCalculator1->setEnabled(s.tab == Tab::Metals && s.metalRow <= s.metalCount);
  // Split applies to a single dielectric row within the count, or to anything on the metals tab,
  // where no row is checked.
  Split1->setEnabled((dielectricHere && s.selectionTop == s.selectionBottom) ||
                     s.tab == Tab::Metals);
  // Example: rows 2 to 4 of 5 dielectrics enable Merge; a single row, or a bottom row of 6, does
  // not.
  Merge1->setEnabled(dielectrics && s.selectionTop != s.selectionBottom &&
                     s.selectionBottom <= s.dielectricCount);
  // Example: an undo step of "delete metal" gives the caption "Undo delete metal"; an empty step
  // gives "Undo" and disables the command.
  const QString undo = UndoCaption(s.undoStep);
  if (Undo1->text() != undo) {
    Undo1->setText(undo);
    Undo1->setToolTip(undo);
  }
  Undo1->setEnabled(!s.undoStep.isEmpty());
  const QString redo = RedoCaption(s.redoStep);
  if (Redo1->text() != redo) {
    Redo1->setText(redo);
    Redo1->setToolTip(redo);
  }
  Redo1->setEnabled(!s.redoStep.isEmpty());
}

QString StakActions::UndoCaption(const QString& step) {
  return step.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + step;
}

QString StakActions::RedoCaption(const QString& step) {
  return step.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + step;
}

void StakActions::SetIconSize(int pixels) {
  // The icons are square: 16 gives 16 x 16 icons on all three toolbars.
  for (QToolBar* bar : {ActionToolBar1, ActionToolBar2, ActionToolBar3}) {
    bar->setIconSize(QSize(pixels, pixels));
  }
}

}  // namespace ui
