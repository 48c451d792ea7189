// The window of one open stack-up: tables of dielectrics, metals and vias, the text of the last
// import or export, and the native file text. It owns the stack-up and drives its cross-section.
#pragma once

#include <QMdiSubWindow>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "drawing/drawing_item.h"
#include "interchange/format_registry.h"
#include "model/document.h"
#include "model/findings.h"
#include "model/stak.h"
#include "model/stak_tables.h"
#include "model/text_file.h"
#include "ui/document/stak_actions.h"
#include "ui/document/stak_grids.h"
#include "ui/document/stak_text_panes.h"
#include "ui/frame/app_objects.h"

class QAction;
class QMdiArea;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QToolBar;

namespace ui {

class DiskWatch;
class TPreviewForm;
class TextLinesView;

// The window wires together its parts: the tables (StakGrids), the text tabs (StakTextPanes)
// and the commands (StakActions); the editing commands' handlers are in stak_form_commands.cpp.

class TStakForm : public QMdiSubWindow {
  Q_OBJECT

 public:
  // Joins the frame's area (when given) before it takes its stored placement.
  TStakForm(QMdiArea* area, AppObjects& objects);
  ~TStakForm() override;

  // The stack-up with its file name, encoding, changed flag, texts and undo steps; every
  // load, save and edit goes through it.
  model::Document document{std::string(), interchange::DocumentOpener()};
  const model::Tstak& Stak() const { return document.Stak(); }
  // The document's file name, as the window shows it; const, so that nothing assigns to the
  // copy believing it renames the document (that is document.SetFileName).
  const QString FileName() const;
  TPreviewForm* PreviewForm = nullptr;

  QTabWidget* PageControl1;
  QWidget* DielectricsSheet;
  QWidget* MetalsSheet;
  QWidget* ViasSheet;
  QWidget* ImportSheet;
  QWidget* StakSheet;
  QTableWidget* DielectricGrid;
  QTableWidget* MetalGrid;
  QTableWidget* ViaGrid;
  QPlainTextEdit* ImportMemo;
  QPlainTextEdit* StakMemo;
  // Stand in for the two text areas when a text is too large to lay out as a whole.
  TextLinesView* ImportView;
  TextLinesView* StakView;
  QToolBar* ActionToolBar1;  // Metals
  QToolBar* ActionToolBar2;  // Vias
  QToolBar* ActionToolBar3;  // Dielectrics
  QMenu* PopupMenu1;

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
  QAction* LineCalculator1;
  QAction* Undo1;
  QAction* Redo1;

  // The texts behind the two text views.
  const model::TextLines& importText() const { return document.ImportText(); }
  const model::TextLines& stakText() const { return document.StakText(); }

  void setLargeIcons();
  void setSmallIcons();
  void RefreshAll();
  void RefreshTables();
  // Shows the document as it stands: tables, native text, drawing and command states.
  void ShowDocument();

  // Entries in the list of that kind (0 for none).
  int EntryCount(model::EntryKind kind) const;
  // Current row of a table: row 0 is the header, row r shows list position r - 1.
  int CurrentRow(const QTableWidget* grid) const;
  void SetCurrentRow(QTableWidget* grid, int row) { StakGrids::SetCurrentRow(grid, row); }
  // Top and bottom row of the dielectric table's selection.
  int SelectionTop() const;
  int SelectionBottom() const;
  bool OneDielectricRowSelected() const;
  const model::TDielectric* CurrentDielectric() const;
  const model::TMetal* CurrentMetal() const;
  const model::TVia* CurrentVia() const;
  // Makes the entry's row current and its tab active, as a click on that row would.
  void SelectEntry(const drawing::StakObject& entry);

  void DielectricGridClick();
  void MetalGridClick();
  void ViaGridClick();
  void DielectricGridDblClick();
  void MetalGridDblClick();
  void ViaGridDblClick();

  // Loading and saving. File errors are thrown (model::FileError) for the caller to show.
  // The reader is chosen by the name; a name no reader takes leaves the window empty.
  void LoadFile(const QString& aFilename);
  // What a load changed: texts, tables, drawing, problems and commands.
  void ShowLoaded();
  // True when the document was written.
  bool SaveStakFile();
  bool SaveStakFileAs();
  // Writes the stack-up in a format of the registry, under Filename with the format's extension;
  // variant is the export entry's (the Sonnet version). The text written stays in ImportMemo.
  void Export(const interchange::Format& format, int variant, const QString& Filename);

  // Another program changed the file: offers to read it again.
  void FileChangedOutside();
  // The document was read from a recovery file: it takes the name of the file it belongs to
  // and stays changed until saved.
  void TakeRecovered(const QString& name);

  // The save question; true when the window may close. The changed flag stays until the
  // window really closes, since a later refusal (of another document) may keep it open.
  bool FormCloseQuery();
  // Closes the window whose save question was already answered, without asking again.
  void CloseAnswered();

  // Editing commands.
  void Edit1Execute();
  void Delete1Execute();
  void AddCloneExecute();
  void Add1Execute();
  void AddDielectricAbove();
  void AddDielectricBelow();
  void AddMetalHereExecute();
  void AddViaHereExecute();
  void MoveUp1Execute();
  void MoveDown1Execute();
  void Split1Execute();
  void Merge1Execute();
  // Opens the frame's line calculator on this document and the current row's metal.
  void LineCalculator1Execute();
  // Opens the frame's line calculator on this document and a metal named as the calculator
  // names metals (LineMetalName).
  void OpenLineCalculator(const QString& metal);
  void AddMetal();
  void AddVia();
  void CloneMetal(const model::TMetal& aSource);
  void CloneVia(const model::TVia& aSource);
  void MoveMetal(int delta);
  void MoveVia(int delta);
  void Undo1Execute();
  void Redo1Execute();
  // A value typed into a table cell (row counted from 1): checked as its dialog checks it, one
  // undo step; a bad value leaves "Property error: ..." in the frame's status bar.
  void CellEdited(model::EntryKind table, int row, int column, const QString& text);
  // Applies one edit to the document as an undo step named `step`.
  model::EditResult ApplyEdit(const std::string& step, const model::EditOperation& operation);
  // Enabling rules, run when the interface is idle.
  void UpdateActions();

  // The load notes and check findings of the document as it stands (model::Document::Check),
  // recomputed after every load, edit and save; the revision counts the recomputations so a
  // list showing them knows when to fill again.
  const std::vector<model::Finding>& Problems() const { return problems_; }
  unsigned ProblemsRevision() const { return problemsRevision_; }
  void UpdateProblems();
  // Shows what a problem concerns: its entry (tab, row and drawing) or, for a load note, its
  // line in the text it was read from.
  void ShowProblem(const model::Finding& problem);

 signals:
  // The changed flag, the undo and redo steps or the file name changed.
  void StateChanged();
  // The load notes and check findings were worked out again.
  void ProblemsChanged();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  AppObjects& app_;
  // False when another program changed the file at `path` since it was read or saved here
  // and the user keeps that change.
  bool MayOverwrite(const QString& path);
  void FillGrid(QTableWidget* grid, model::TableText table);
  void SetMemo(QPlainTextEdit* memo, const model::TextLines& lines);
  void FormClose();
  StakActionState ActionState() const;
  // Opens the dialog on `start` (a new layer, or a copy); OK inserts it at the position.
  void InsertDielectricAt(int position, const std::string& step,
                          const model::TDielectric& start = model::TDielectric());
  // Opens the dialog on a new entry; OK appends it, Cancel drops it; then refreshes.
  void EditNewMetal(const model::TMetal& metal, const std::string& step);
  void EditNewVia(const model::TVia& via, const std::string& step);
  void ClearStaleSelection();
  // Makes the entry a step was about current on its table and shows that table.
  // Selects a new entry's row when its table is in front.
  void SelectNewEntry(const model::EntryRef& entry);
  void ShowStepEntry(const model::EntryRef& entry);
  // The titles of both windows carry the file name, and this one the modified marker, which
  // follows the changed flag.
  void SyncTitle();
  // The document tells this window of each change of its flag, steps and name.
  void Listen();
  void ShowStatus(const QString& text);
  // Runs a command; a failure is shown in an error box instead of escaping the event loop.
  template <typename F>
  void Guard(F&& command);

  StakGrids grids_;
  StakTextPanes panes_;
  std::unique_ptr<StakActions> actions_;
  DiskWatch* diskWatch_ = nullptr;  // the file as read or saved, and another program's changes
  bool askingAboutDisk_ = false;
  bool closeAnswered_ = false;
  std::vector<model::Finding> problems_;
  unsigned problemsRevision_ = 0;
  model::Subscription listening_;  // to `document`, which it never outlives
};

}  // namespace ui
