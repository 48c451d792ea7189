/*
 * Hosts one stack-up (aStak) in an MDI child window with grids for dielectrics, metals and vias,
 * an editable import/export text and a read-only material-file text. Commands are QActions made in
 * the constructor and shared by the popup menu and the tab toolbars; each runs through Guard, so a
 * thrown std::exception becomes an error prompt. Each edit changes aStak and then calls
 * RefreshAll, which refills the grids and the text, drops a stale preview selection and redraws
 * the preview. Grid rows are handled 1-based through CurrentRow, and list indices are 0-based.
 * Every grid fill sets ExistChanges; loads and saves clear it, and closing offers to save while it
 * is set.
 */
#include "ui/stak_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "interchange/import_slm.h"
#include "interchange/import_son.h"
#include "interchange/write_html.h"
#include "interchange/write_son.h"
#include "model/split_merge.h"
#include "model/stak_file.h"
#include "ui/app_objects.h"
#include "ui/dielectric_dialog.h"
#include "ui/icons.h"
#include "ui/metal_dialog.h"
#include "ui/preview_form.h"
#include "ui/registry.h"
#include "ui/settings_dialog.h"
#include "ui/split_form.h"
#include "ui/text_lines_view.h"
#include "ui/user_prompts.h"
#include "ui/via_dialog.h"

namespace ui {

namespace {

// Shown in the import tab until a file is imported or exported; the empty entries become blank
// lines when the constructor joins them with newlines.
const QStringList kImportMemoIntro = {
    QString(), QStringLiteral("Use File > Load and File > Save to work with *.stak files."),
    QString(), QStringLiteral("Use File > Import to import files from other file formats."),
    QStringLiteral("Use File > Export to export files to Sonnet project format, GDSII layer "
                   "mapping and other formats.")};

// A toolbar button with its own caption that runs (and follows the state of) a command.
void AddToolButton(QToolBar* bar, QAction* command, const QString& caption) {
  // Icon and tips are copied once. Afterwards only the enabled state follows the command, so
  // UpdateActions greys every toolbar copy of an action at once. The bar owns the copy.
  auto* item = new QAction(command->icon(), caption, bar);
  item->setToolTip(command->toolTip());
  item->setStatusTip(command->statusTip());
  item->setEnabled(command->isEnabled());
  QObject::connect(item, &QAction::triggered, command, &QAction::trigger);
  QObject::connect(command, &QAction::changed, item,
                   [item, command] { item->setEnabled(command->isEnabled()); });
  bar->addAction(item);
}

std::string Std(const QString& text) {
  return text.toStdString();
}
// Although named Qt, this function does not hide the Qt namespace: a name followed by :: is looked
// up ignoring functions, so Qt::WA_DeleteOnClose and the like still resolve.
QString Qt(const std::string& text) {
  return QString::fromStdString(text);
}

// Colour index of a new metal, taken from the count already listed and wrapped below 54: with 3
// metals it is 4.
int MetalColor(const model::Tstak& stak) {
  return (stak.MetalCount() + 1) % 54;
}
// The via count is offset by 37 before wrapping, so 2 vias give 39 and 17 vias give 0.
int ViaColor(const model::Tstak& stak) {
  return (stak.ViaCount() + 37) % 54;
}

}  // namespace

// Only std::exception is caught and shown. The form stays open, and whatever the command already
// changed in aStak stays changed. Exceptions of any other type pass on.
template <typename F>
void TStakForm::Guard(F&& command) {
  try {
    command();
  } catch (const std::exception& e) {
    Prompts().Error(this, Qt(e.what()));
  }
}

// Created without a parent. Adding it to the area at the end makes it a subwindow there, and
// WA_DeleteOnClose deletes the form once a close is accepted.
TStakForm::TStakForm(QMdiArea* area) : QMdiSubWindow(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("MDI Child"));
  setWindowIcon(AppIcon());

  // Builds one command. With an empty hint the tooltip is the caption without its & marks and the
  // status tip stays empty, as for Clone. The member handler is called through Guard, so a command
  // triggered from a menu or toolbar reports its own failure.
  auto action = [this](int icon, const QString& caption, const QString& hint, auto handler) {
    auto* a = new QAction(StakIcon(icon), caption, this);
    a->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
    a->setStatusTip(hint);
    connect(a, &QAction::triggered, this, [this, handler] { Guard([&] { (this->*handler)(); }); });
    return a;
  };
  Edit1 = action(kIconEdit, QStringLiteral("Edit"), QStringLiteral("Edit settings"),
                 &TStakForm::Edit1Execute);
  Delete1 = action(kIconDelete, QStringLiteral("Delete"), QStringLiteral("Delete "),
                   &TStakForm::Delete1Execute);
  AddClone = action(kIconClone, QStringLiteral("Clone"), QString(), &TStakForm::AddCloneExecute);
  Add1 = action(kIconAdd, QStringLiteral("Add"), QStringLiteral("Add new metal or via"),
                &TStakForm::Add1Execute);
  AddDielectricAbove1 =
      action(kIconAddAbove, QStringLiteral("Add dielectric above..."),
             QStringLiteral("Add new dielectric above"), &TStakForm::AddDielectricAbove);
  AddDielectricBelow1 =
      action(kIconAddBelow, QStringLiteral("Add dielectric below..."),
             QStringLiteral("Add new dielectric below"), &TStakForm::AddDielectricBelow);
  AddMetalHere =
      action(kIconAddMetal, QStringLiteral("Add new metal here..."),
             QStringLiteral("Add new metal to this position"), &TStakForm::AddMetalHereExecute);
  AddViaHere =
      action(kIconAddVia, QStringLiteral("Add new via here..."),
             QStringLiteral("Add new via to this position"), &TStakForm::AddViaHereExecute);
  MoveUp1 = action(kIconMoveUp, QStringLiteral("Move up"),
                   QStringLiteral("Move up in list (physical position unchanged)"),
                   &TStakForm::MoveUp1Execute);
  MoveDown1 = action(kIconMoveDown, QStringLiteral("Move down"),
                     QStringLiteral("Move down in list (physical position unchanged)"),
                     &TStakForm::MoveDown1Execute);
  Split1 = action(kIconSplit, QStringLiteral("Split dielectric..."),
                  QStringLiteral("Split into two dielectric layers"), &TStakForm::Split1Execute);
  Merge1 = action(kIconMerge, QStringLiteral("Merge dielectrics"),
                  QStringLiteral("Merge multiple dielectric layers, calculates effective epsilon"),
                  &TStakForm::Merge1Execute);

  PageControl1 = new QTabWidget;
  PageControl1->tabBar()->setExpanding(false);
  PageControl1->setUsesScrollButtons(false);  // let the tabs wrap rather than scroll

  // Each table tab is a page with its toolbar above its grid. The toolbar is created here and
  // handed back through the reference parameter, so the toolbars exist only after these three
  // calls.
  auto sheet = [this](QWidget*& page, const QString& caption, QToolBar*& bar, QTableWidget* grid) {
    page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar = new QToolBar(page);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);
    layout->addWidget(grid);
    PageControl1->addTab(page, caption);
  };
  // Dielectrics take a contiguous selection so that a run of layers can be merged, and their first
  // column is tinted. The metal and via grids keep the single-row selection that MakeGrid sets.
  DielectricGrid = MakeGrid(10, true);
  DielectricGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  DielectricGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  MetalGrid = MakeGrid(9, false);
  ViaGrid = MakeGrid(8, false);
  sheet(DielectricsSheet, QStringLiteral("Dielectrics"), ActionToolBar3, DielectricGrid);
  sheet(MetalsSheet, QStringLiteral("Metals"), ActionToolBar1, MetalGrid);
  sheet(ViasSheet, QStringLiteral("Vias"), ActionToolBar2, ViaGrid);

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

  // Each text tab holds both a memo and a TextLinesView; SetMemo shows exactly one of them, chosen
  // by the size of the text.
  ImportSheet = new QWidget;
  ImportMemo = new QPlainTextEdit;
  ImportMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  ImportView = new TextLinesView;
  ImportView->hide();
  auto* importLayout = new QVBoxLayout(ImportSheet);
  importLayout->addWidget(ImportMemo);
  importLayout->addWidget(ImportView);
  ImportMemo->setPlainText(kImportMemoIntro.join(QLatin1Char('\n')));
  PageControl1->addTab(ImportSheet, QStringLiteral("Import/Export"));
  StakSheet = new QWidget;
  StakMemo = new QPlainTextEdit;
  // Being read-only is what lets SetMemo patch changed lines in place; the import memo stays
  // editable and is always replaced whole.
  StakMemo->setReadOnly(true);
  StakMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  StakView = new TextLinesView;
  StakView->hide();
  auto* stakLayout = new QVBoxLayout(StakSheet);
  stakLayout->addWidget(StakMemo);
  stakLayout->addWidget(StakView);
  PageControl1->addTab(StakSheet, QStringLiteral("Material File"));

  PopupMenu1 = new QMenu(this);
  PopupMenu1->addAction(Edit1);
  PopupMenu1->addAction(Delete1);
  QMenu* add = PopupMenu1->addMenu(QStringLiteral("Add"));
  add->addActions({Add1, AddClone, AddDielectricAbove1, AddDielectricBelow1});
  QMenu* order = PopupMenu1->addMenu(QStringLiteral("Change list order"));
  order->addActions({MoveUp1, MoveDown1});
  PopupMenu1->addAction(Split1);
  PopupMenu1->addAction(Merge1);
  PageControl1->setContextMenuPolicy(Qt::CustomContextMenu);
  // Enabled states are recomputed just before the menu opens, so its entries match the tab and
  // selection at the click.
  connect(PageControl1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    UpdateActions();
    PopupMenu1->popup(PageControl1->mapToGlobal(pos));
  });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });

  // Click handling runs on a click and whenever the current row changes, but not on a column
  // change within one row. Only the double-click path is wrapped in Guard.
  auto wire = [this](QTableWidget* grid, void (TStakForm::*click)(),
                     void (TStakForm::*dblClick)()) {
    connect(grid, &QTableWidget::cellClicked, this, [this, click] { (this->*click)(); });
    connect(grid, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this, click](int row, int, int previousRow, int) {
              if (row != previousRow) (this->*click)();
            });
    connect(grid, &QTableWidget::cellDoubleClicked, this,
            [this, dblClick] { Guard([&] { (this->*dblClick)(); }); });
  };
  wire(DielectricGrid, &TStakForm::DielectricGridClick, &TStakForm::DielectricGridDblClick);
  wire(MetalGrid, &TStakForm::MetalGridClick, &TStakForm::MetalGridDblClick);
  wire(ViaGrid, &TStakForm::ViaGridClick, &TStakForm::ViaGridDblClick);

  setWidget(PageControl1);
  resize(884, 662);
  if (area) area->addSubWindow(this);
  registry::ReadPlacement(this, QStringLiteral("stak_"));
  PageControl1->setCurrentWidget(DielectricsSheet);
  // FillGrid marks the form as changed, so the flag is reset after this first fill to start clean.
  RefreshTables();
  ExistChanges = false;
  UpdateActions();
}

// Deleting the preview is deferred, so its links back to this form and its stack-up are cleared
// first; they cannot be followed once this destructor returns. allowClose is raised here as
// FormClose also does.
TStakForm::~TStakForm() {
  // The cross-section window must not outlive the stack-up it draws.
  if (PreviewForm) {
    PreviewForm->StakForm = nullptr;
    PreviewForm->aStak = nullptr;
    PreviewForm->allowClose = true;
    PreviewForm->deleteLater();
  }
}

// One row fewer than kTableRowCount, because row 0 of each table text is the header that FillGrid
// puts in the horizontal header. Every cell gets an item here, so FillGrid can read item(r, c)
// without a null check. The current cell starts at row 0, which CurrentRow reports as 1.
QTableWidget* TStakForm::MakeGrid(int columns, bool fixedFirstColumn) {
  auto* grid = new QTableWidget(model::kTableRowCount - 1, columns);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(11);
  grid->setFont(f);
  grid->horizontalHeader()->setFont(f);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(18);
  grid->horizontalHeader()->setSectionsClickable(false);
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid->horizontalHeader()->setStretchLastSection(false);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < grid->rowCount(); ++r) {
    for (int c = 0; c < columns; ++c) {
      auto* item = new QTableWidgetItem;
      if (fixedFirstColumn && c == 0) item->setBackground(grid->palette().button());
      grid->setItem(r, c, item);
    }
  }
  grid->setCurrentCell(0, 0);
  return grid;
}

// Table text row r + 1 fills grid row r, and grid rows past the table's rows are blanked. A column
// width of 0 hides that column. Signals are blocked while texts change, and only cells whose text
// differs are touched. Each call sets ExistChanges.
void TStakForm::FillGrid(QTableWidget* grid, const model::TableText& table) {
  QStringList header;
  for (const auto& text : table.rows[0]) header << Qt(text);
  grid->setHorizontalHeaderLabels(header);
  for (int c = 0; c < grid->columnCount(); ++c) {
    const int width = table.columnWidths[static_cast<size_t>(c)];
    grid->setColumnHidden(c, width == 0);
    if (width > 0) grid->setColumnWidth(c, width);
  }
  const QSignalBlocker block(grid);
  for (int r = 0; r < grid->rowCount(); ++r) {
    const size_t row = static_cast<size_t>(r) + 1;
    for (int c = 0; c < grid->columnCount(); ++c) {
      QString text =
          row < table.rows.size() ? Qt(table.rows[row][static_cast<size_t>(c)]) : QString();
      QTableWidgetItem* item = grid->item(r, c);
      if (item->text() != text) item->setText(text);
    }
  }
  grid->viewport()->update();
  ExistChanges = true;
}

void TStakForm::SetMemo(QPlainTextEdit* memo, const model::TextLines& lines) {
  // Laying out a whole text costs time and memory by the line (seconds and gigabytes for a
  // project of tens of megabytes), so a large one is shown by a view that paints what is in
  // sight from the lines themselves.
  constexpr size_t kLargeTextBytes = 1 << 20;
  // Either limit sends a text to the view, so 30000 short lines go there even under 1 MiB.
  constexpr size_t kLargeTextLines = 20000;
  TextLinesView* view = memo == ImportMemo ? ImportView : StakView;
  if (lines.Text().size() > kLargeTextBytes || lines.size() > kLargeTextLines) {
    // The memo's remembered lines are dropped too, so a later small text is not compared with
    // lines it no longer shows. The view keeps the address of lines, which callers pass as the
    // stakText_ or importText_ member.
    memo->clear();
    shownReadOnlyText_.erase(memo);
    memo->hide();
    view->setLines(&lines);
    view->show();
    return;
  }
  view->hide();
  view->setLines(nullptr);
  memo->show();
  // The read-only native text is rebuilt on every refresh, mostly as it was; laying it all out
  // again would cost more than filling the three tables, so only changed lines are replaced.
  if (memo->isReadOnly() && UpdateChangedLines(memo, lines)) return;
  // The last character of the joined text is dropped; UpdateChangedLines needs the document to
  // hold exactly one block per line.
  std::string text = lines.Joined("\n");
  if (!text.empty()) text.pop_back();
  memo->setPlainText(Qt(text));
  if (memo->isReadOnly()) shownReadOnlyText_[memo] = lines;
}

// Returns false to ask for a full rebuild when nothing is remembered, the line count differs,
// there are no lines, or the block count differs. Example: if 51 of 100 lines changed, 102 > 100
// gives a rebuild, while 50 changed lines are replaced in place.
bool TStakForm::UpdateChangedLines(QPlainTextEdit* memo, const model::TextLines& lines) {
  auto shown = shownReadOnlyText_.find(memo);
  QTextDocument* document = memo->document();
  if (shown == shownReadOnlyText_.end() || shown->second.size() != lines.size() || lines.empty() ||
      static_cast<size_t>(document->blockCount()) != lines.size()) {
    return false;
  }
  std::vector<size_t> changed;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != shown->second[i]) changed.push_back(i);
  }
  // Many changed lines are laid out as quickly by a fresh text.
  if (changed.size() * 2 > lines.size()) return false;
  if (!changed.empty()) {
    // No undo steps are kept for a text nobody types in.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (size_t i : changed) {
      // Each selection runs from the block's start to just before its separator. The separator
      // stays, so the block count holds unless a new line itself contains a newline.
      const QTextBlock block = document->findBlockByNumber(static_cast<int>(i));
      cursor.setPosition(block.position());
      cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
      cursor.insertText(Qt(std::string(lines[i])));
    }
    cursor.endEditBlock();
    shown->second = lines;
  }
  // A replaced line that split a block leaves the count off. In that case false makes the caller
  // set the whole text.
  return static_cast<size_t>(document->blockCount()) == lines.size();
}

void TStakForm::setLargeIcons() {
  for (QToolBar* bar : {ActionToolBar1, ActionToolBar2, ActionToolBar3}) {
    bar->setIconSize(QSize(32, 32));
  }
}

void TStakForm::setSmallIcons() {
  for (QToolBar* bar : {ActionToolBar1, ActionToolBar2, ActionToolBar3}) {
    bar->setIconSize(QSize(16, 16));
  }
}

void TStakForm::RefreshTables() {
  FillGrid(DielectricGrid, model::DielectricTableText(aStak));
  FillGrid(MetalGrid, model::MetalTableText(aStak));
  FillGrid(ViaGrid, model::ViaTableText(aStak));
}

// Regenerates stakText_ from aStak, so the material tab then shows the stack-up rather than the
// file as it was read.
void TStakForm::BuildStakText() {
  model::BuildStakText(aStak, stakText_);
  SetMemo(StakMemo, stakText_);
}

void TStakForm::ClearStaleSelection() {
  if (!PreviewForm) return;
  // A removed entry must not stay highlighted (nor match a new one at its old address).
  const void* selected = std::visit(
      [](auto entry) -> const void* {
        if constexpr (std::is_same_v<decltype(entry), std::monostate>) {
          return nullptr;
        } else {
          return entry;
        }
      },
      PreviewForm->selectedObject);
  // The empty alternative gives null and needs no check. Any pointer alternative is compared by
  // address with every entry of the three lists.
  if (!selected) return;
  auto listed = [selected](const auto& list) {
    return std::any_of(list.begin(), list.end(),
                       [selected](const auto& entry) { return entry.get() == selected; });
  };
  if (!listed(aStak.DielectricList) && !listed(aStak.MetalList) && !listed(aStak.ViaList)) {
    PreviewForm->selectedObject = {};
  }
}

// Dependencies are recomputed before the grids, text and drawing are built from aStak. A stale
// selection is cleared before the preview redraws, so the preview does not highlight a removed
// entry.
void TStakForm::RefreshAll() {
  aStak.SetDependencies();
  RefreshTables();
  BuildStakText();
  ClearStaleSelection();
  if (PreviewForm) PreviewForm->DrawStackup();
  UpdateActions();
}

// 1-based: no current row (-1) counts as row 1, and current row 4 gives 5. Callers subtract 1 to
// index a list.
int TStakForm::CurrentRow(const QTableWidget* grid) const {
  return std::max(grid->currentRow(), 0) + 1;
}

void TStakForm::SetCurrentRow(QTableWidget* grid, int row) {
  // Rows are 1-based, and 0 or a row past the grid is ignored. The current column is kept.
  if (row < 1 || row > grid->rowCount()) return;
  const int column = std::max(grid->currentColumn(), 0);
  if (grid->currentRow() == row - 1) {
    // Same row: still runs the row's click handling, as making it current would.
    grid->selectRow(row - 1);
    emit grid->cellClicked(row - 1, column);
    return;
  }
  grid->setCurrentCell(row - 1, column);
  grid->selectRow(row - 1);
}

int TStakForm::SelectionTop() const {
  // Gives the 1-based top of all selected ranges, or the current row when nothing is selected. A
  // selection of grid rows 2 to 4 gives 3 here and 5 from SelectionBottom.
  const auto ranges = DielectricGrid->selectedRanges();
  if (ranges.isEmpty()) return CurrentRow(DielectricGrid);
  int top = ranges.first().topRow();
  for (const auto& r : ranges) top = std::min(top, r.topRow());
  return top + 1;
}

int TStakForm::SelectionBottom() const {
  const auto ranges = DielectricGrid->selectedRanges();
  if (ranges.isEmpty()) return CurrentRow(DielectricGrid);
  int bottom = ranges.first().bottomRow();
  for (const auto& r : ranges) bottom = std::max(bottom, r.bottomRow());
  return bottom + 1;
}

bool TStakForm::OneDielectricRowSelected() const {
  // Also true with no selection, as both ends then fall back to the current row.
  return SelectionTop() == SelectionBottom();
}

model::TDielectric* TStakForm::CurrentDielectric() const {
  // A null result means no entry for the current row; the callers here test for it.
  return aStak.GetDielectric(CurrentRow(DielectricGrid) - 1);
}
model::TMetal* TStakForm::CurrentMetal() const {
  return aStak.GetMetal(CurrentRow(MetalGrid) - 1);
}
model::TVia* TStakForm::CurrentVia() const {
  return aStak.GetVia(CurrentRow(ViaGrid) - 1);
}

// The entry is found by address in its own list; an address that is not listed, or the empty
// alternative, changes nothing. The row is made current before the tab switch, which runs that
// grid's click handling and updates the preview.
void TStakForm::SelectEntry(const drawing::StakObject& entry) {
  auto indexOf = [](const auto& list, const void* wanted) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].get() == wanted) return static_cast<int>(i);
    }
    return -1;
  };
  if (auto* d = std::get_if<const model::TDielectric*>(&entry)) {
    int i = indexOf(aStak.DielectricList, *d);
    if (i < 0) return;
    SetCurrentRow(DielectricGrid, i + 1);
    PageControl1->setCurrentWidget(DielectricsSheet);
  } else if (auto* m = std::get_if<const model::TMetal*>(&entry)) {
    int i = indexOf(aStak.MetalList, *m);
    if (i < 0) return;
    SetCurrentRow(MetalGrid, i + 1);
    PageControl1->setCurrentWidget(MetalsSheet);
  } else if (auto* v = std::get_if<const model::TVia*>(&entry)) {
    int i = indexOf(aStak.ViaList, *v);
    if (i < 0) return;
    SetCurrentRow(ViaGrid, i + 1);
    PageControl1->setCurrentWidget(ViasSheet);
  }
}

// The preview highlights the entry on the current row, or nothing when the row is past the list,
// and is then redrawn.
void TStakForm::DielectricGridClick() {
  UpdateActions();
  if (!PreviewForm) return;
  const model::TDielectric* d = CurrentDielectric();
  PreviewForm->selectedObject = d ? drawing::StakObject(d) : drawing::StakObject();
  PreviewForm->DrawStackup();
}

void TStakForm::MetalGridClick() {
  UpdateActions();
  if (!PreviewForm) return;
  const model::TMetal* m = CurrentMetal();
  PreviewForm->selectedObject = m ? drawing::StakObject(m) : drawing::StakObject();
  PreviewForm->DrawStackup();
}

void TStakForm::ViaGridClick() {
  UpdateActions();
  if (!PreviewForm) return;
  const model::TVia* v = CurrentVia();
  PreviewForm->selectedObject = v ? drawing::StakObject(v) : drawing::StakObject();
  PreviewForm->DrawStackup();
}

// Opens the shared dialog on the entry, and an empty row opens nothing. RefreshAll runs whether
// the dialog was accepted or not.
void TStakForm::DielectricGridDblClick() {
  model::TDielectric* d = CurrentDielectric();
  if (!d) return;
  App().DielectricDialog->initFromDielectric(d);
  Prompts().ExecDialog(App().DielectricDialog);
  RefreshAll();
}

void TStakForm::MetalGridDblClick() {
  model::TMetal* m = CurrentMetal();
  if (!m) return;
  App().MetalDialog->initValues(m, &aStak);
  Prompts().ExecDialog(App().MetalDialog);
  RefreshAll();
}

void TStakForm::ViaGridDblClick() {
  model::TVia* v = CurrentVia();
  if (!v) return;
  App().ViaDialog->initValues(v, &aStak);
  Prompts().ExecDialog(App().ViaDialog);
  RefreshAll();
}

// ---- Loading and saving ----

void TStakForm::LoadFile(const QString& aFilename) {
  // Name and title are set before reading, so a failed load still shows the file. A missing file
  // or an unknown kind reads nothing and leaves aStak as it was.
  filename = aFilename;
  setWindowTitle(aFilename);
  QString message;
  // Runs on success and on failure alike. It refills the grids but does not rebuild the material
  // text, so that tab keeps the text as read. It clears ExistChanges after the fill has set it.
  auto finish = [this] {
    if (PreviewForm) {
      PreviewForm->aStak = &aStak;
      PreviewForm->SetDisplaySettings();
    }
    aStak.SetDependencies();
    RefreshTables();
    ExistChanges = false;
    if (PreviewForm) PreviewForm->DrawStackup();
    UpdateActions();
  };
  try {
    if (QFileInfo::exists(aFilename)) {
      switch (model::ChooseReader(Std(aFilename))) {
        case model::InputKind::Stak:
          ReadStakFile(aFilename, message);
          break;
        case model::InputKind::Slm:
          ImportSlm(aFilename, message);
          break;
        case model::InputKind::Son:
          ImportSon(aFilename, message);
          break;
        case model::InputKind::None:
          break;
      }
    }
  } catch (...) {
    // What was read stays and is shown; the caller reports the error.
    finish();
    throw;
  }
  finish();
  if (!message.isEmpty()) Prompts().Information(this, message);
}

// The encoding read is kept so that saving writes the file back the same way. The text is shown
// before parsing, so it stays visible if ReadStakText throws; a material file gives no message.
void TStakForm::ReadStakFile(const QString& name, QString& message) {
  model::TextFile file = model::ReadTextFile(Std(name));
  fileEncoding = file.encoding;
  stakText_ = std::move(file.lines);
  SetMemo(StakMemo, stakText_);
  model::ReadStakText(aStak, stakText_);
  message.clear();
}

void TStakForm::ImportSon(const QString& name, QString& message) {
  model::TextFile file = model::ReadTextFile(Std(name));
  importText_ = std::move(file.lines);
  SetMemo(ImportMemo, importText_);
  // Unlike ImportSlm, this leaves the material text as it was; the importer's message is shown
  // after loading.
  message = Qt(interchange::ImportSon(aStak, importText_, Std(name)));
}

void TStakForm::ImportSlm(const QString& name, QString& message) {
  if (name.isEmpty()) return;
  model::TextFile file = model::ReadTextFile(Std(name));
  stakText_.clear();
  SetMemo(StakMemo, stakText_);
  importText_ = std::move(file.lines);
  SetMemo(ImportMemo, importText_);
  message = Qt(interchange::ImportSlm(aStak, importText_));
}

bool TStakForm::SaveStakFile() {
  // The tests are on substrings: "unnamed1.stak" and "layers.txt" both go through Save As, while
  // "a.stak.bak" is written directly.
  if (filename.contains(QStringLiteral("unnamed")) || !filename.contains(QStringLiteral(".stak"))) {
    return SaveStakFileAs();
  }
  // The text is rebuilt from aStak so that the file matches the current stack-up. The encoding the
  // writer returns is kept for the next save.
  BuildStakText();
  fileEncoding = model::WriteTextFile(Std(filename), stakText_, fileEncoding);
  ExistChanges = false;
  return true;
}

bool TStakForm::SaveStakFileAs() {
  BuildStakText();
  auto choice = Prompts().SaveFile(this, QStringLiteral("*.stak|*.stak"), 1, QString(),
                                   QStringLiteral("stak"));
  // Cancelling the dialog returns false with the filename and titles unchanged; they change only
  // after the write has returned.
  if (!choice) return false;
  fileEncoding = model::WriteTextFile(Std(choice->path), stakText_, fileEncoding);
  filename = choice->path;
  setWindowTitle(filename);
  if (PreviewForm) PreviewForm->setWindowTitle(filename + QStringLiteral(" - stackup preview"));
  ExistChanges = false;
  return true;
}

// The extension becomes .son. Cell sizes come from the settings dialog when it exists; otherwise
// the default SonCellSettings are used. importText_ is rebuilt, shown in the import tab and
// written with the fixed Sonnet encoding.
void TStakForm::ExportSon(const QString& Filename, int version) {
  const std::string name = interchange::ReplaceExtension(Std(Filename), ".son");
  interchange::SonCellSettings cells;
  if (TSettingsDialog* s = App().SettingsDialog) {
    cells = {Std(s->CellSizeX()), Std(s->CellSizeY()), Std(s->NumCellsX()), Std(s->NumCellsY())};
  }
  interchange::WriteSon(aStak, importText_, version, cells);
  SetMemo(ImportMemo, importText_);
  model::WriteTextFile(name, importText_, interchange::kSonFileEncoding);
}

void TStakForm::ExportLay(const QString& Filename, int) {
  // Without any GDS mapping nothing is written and the import text stays as it was. The second
  // parameter is not used.
  if (!aStak.ExistGDSMappings()) {
    Prompts().Error(this, Qt(std::string(interchange::kNoGdsMappingsMessage)));
    return;
  }
  const std::string name = interchange::ReplaceExtension(Std(Filename), ".lay");
  interchange::WriteLay(aStak, importText_);
  SetMemo(ImportMemo, importText_);
  model::WriteTextFile(name, importText_, interchange::kSonFileEncoding);
}

void TStakForm::ExportLyr(const QString& Filename, int) {
  if (!aStak.ExistDXFMappings()) {
    Prompts().Error(this, Qt(std::string(interchange::kNoDxfMappingsMessage)));
    return;
  }
  const std::string name = interchange::ReplaceExtension(Std(Filename), ".lyr");
  interchange::WriteLyr(aStak, importText_);
  SetMemo(ImportMemo, importText_);
  model::WriteTextFile(name, importText_, interchange::kSonFileEncoding);
}

void TStakForm::ExportHTML(const QString& Filename) {
  const std::string name = interchange::ReplaceExtension(Std(Filename), ".html");
  // Dependencies are recomputed before writing, and the written page is opened through the prompts
  // afterwards.
  aStak.SetDependencies();
  interchange::WriteHTML(aStak, importText_, name);
  SetMemo(ImportMemo, importText_);
  model::WriteTextFile(name, importText_, interchange::kHtmlFileEncoding);
  Prompts().OpenExternal(QUrl::fromLocalFile(Qt(name)));
}

// ---- Closing ----

bool TStakForm::FormCloseQuery() {
  if (!ExistChanges) return true;
  // Yes saves, No discards, and any other answer keeps the window. A failed or cancelled save,
  // including a cancelled Save As, also keeps it.
  const Answer answer =
      Prompts().YesNoCancel(this, QStringLiteral("Save changes to material file ") +
                                      QFileInfo(filename).fileName() + QStringLiteral(" ?"));
  if (answer == Answer::Yes) {
    bool saved = false;
    try {
      saved = SaveStakFile();
    } catch (const std::exception& e) {
      Prompts().Error(this, Qt(e.what()));
    }
    QApplication::processEvents();
    // A save that did not happen keeps the window and its changes.
    if (!saved) return false;
    ExistChanges = false;
    return true;
  }
  if (answer == Answer::No) {
    ExistChanges = false;
    return true;
  }
  return false;
}

void TStakForm::FormClose() {
  registry::WritePlacement(this, QStringLiteral("stak_"));
  // PreviewForm is cleared before the preview closes, so nothing reached from that close can use
  // the preview through this form. The destructor later finds no preview to delete.
  if (PreviewForm) {
    TPreviewForm* preview = PreviewForm;
    PreviewForm = nullptr;
    preview->StakForm = nullptr;
    preview->allowClose = true;
    preview->close();
  }
}

void TStakForm::closeEvent(QCloseEvent* event) {
  // A refused close is ignored and the window stays. An accepted one passes to the base class,
  // after which WA_DeleteOnClose deletes the form.
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  QMdiSubWindow::closeEvent(event);
}

// ---- Editing commands ----

bool TStakForm::RuleE() const {
  // True when the current row holds an entry of the shown tab, and for dielectrics only with one
  // row selected. Example: with 3 metals, row 4 gives false. The text tabs always give false.
  QWidget* tab = PageControl1->currentWidget();
  if (tab == DielectricsSheet) {
    return CurrentRow(DielectricGrid) <= aStak.DielectricCount() && OneDielectricRowSelected();
  }
  if (tab == MetalsSheet) return CurrentRow(MetalGrid) <= aStak.MetalCount();
  if (tab == ViasSheet) return CurrentRow(ViaGrid) <= aStak.ViaCount();
  return false;
}

void TStakForm::UpdateActions() {
  // Add-metal-here and add-via-here need a dielectric on the current row. Split is always on in
  // the metals tab and is checked again when it runs. Merge needs two or more selected rows that
  // all hold dielectrics.
  QWidget* tab = PageControl1->currentWidget();
  const bool dielectrics = tab == DielectricsSheet;
  const bool metalsOrVias = tab == MetalsSheet || tab == ViasSheet;
  const bool ruleE = RuleE();
  Edit1->setEnabled(ruleE);
  Delete1->setEnabled(ruleE);
  AddClone->setEnabled(ruleE);
  Add1->setEnabled(metalsOrVias);
  AddDielectricAbove1->setEnabled(dielectrics && aStak.DielectricCount() > 0);
  AddDielectricBelow1->setEnabled(dielectrics);
  const bool dielectricHere = dielectrics && CurrentDielectric() != nullptr;
  AddMetalHere->setEnabled(dielectricHere);
  AddViaHere->setEnabled(dielectricHere);
  MoveUp1->setEnabled(metalsOrVias);
  MoveDown1->setEnabled(metalsOrVias);
  Split1->setEnabled((dielectricHere && OneDielectricRowSelected()) || tab == MetalsSheet);
  Merge1->setEnabled(dielectrics && SelectionTop() != SelectionBottom() &&
                     SelectionBottom() <= aStak.DielectricCount());
}

void TStakForm::Edit1Execute() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == DielectricsSheet) DielectricGridDblClick();
  if (tab == MetalsSheet) MetalGridDblClick();
  if (tab == ViasSheet) ViaGridDblClick();
}

void TStakForm::Add1Execute() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == MetalsSheet) AddMetal();
  if (tab == ViasSheet) AddVia();
}

// The list takes the new metal only when the dialog is accepted; otherwise it is destroyed on
// return. RefreshAll runs either way.
void TStakForm::EditNewMetal(std::unique_ptr<model::TMetal> metal) {
  App().MetalDialog->initValues(metal.get(), &aStak);
  if (Prompts().ExecDialog(App().MetalDialog) == QDialog::Accepted) {
    aStak.MetalList.push_back(std::move(metal));
  }
  RefreshAll();
}

void TStakForm::EditNewVia(std::unique_ptr<model::TVia> via) {
  App().ViaDialog->initValues(via.get(), &aStak);
  if (Prompts().ExecDialog(App().ViaDialog) == QDialog::Accepted) {
    aStak.ViaList.push_back(std::move(via));
  }
  RefreshAll();
}

void TStakForm::AddMetal() {
  auto metal = model::TMetal::CreateFromScratch();
  metal->color = MetalColor(aStak);
  EditNewMetal(std::move(metal));
}

void TStakForm::AddVia() {
  auto via = model::TVia::CreateFromScratch();
  via->color = ViaColor(aStak);
  EditNewVia(std::move(via));
}

void TStakForm::AddCloneExecute() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == MetalsSheet) {
    if (const model::TMetal* m = CurrentMetal()) CloneMetal(*m);
  } else if (tab == ViasSheet) {
    if (const model::TVia* v = CurrentVia()) CloneVia(*v);
  }
}

void TStakForm::CloneMetal(const model::TMetal& aSource) {
  auto copy = aSource.Clone();
  // The clone gets a new colour index instead of its source's.
  copy->color = MetalColor(aStak);
  EditNewMetal(std::move(copy));
}

void TStakForm::CloneVia(const model::TVia& aSource) {
  auto copy = aSource.Clone();
  copy->color = ViaColor(aStak);
  EditNewVia(std::move(copy));
}

void TStakForm::Delete1Execute() {
  // A dielectric is removed by index only when a single row is selected, and metal and via rows
  // past the list are ignored. RefreshAll runs in every case, also after the error prompt.
  QWidget* tab = PageControl1->currentWidget();
  if (tab == DielectricsSheet) {
    if (OneDielectricRowSelected()) {
      aStak.RemoveDielectric(CurrentRow(DielectricGrid) - 1);
    } else {
      Prompts().Error(this, QStringLiteral("Select only one layer to delete"));
    }
  } else if (tab == MetalsSheet) {
    const int i = CurrentRow(MetalGrid) - 1;
    if (i < aStak.MetalCount()) aStak.MetalList.erase(aStak.MetalList.begin() + i);
  } else if (tab == ViasSheet) {
    const int i = CurrentRow(ViaGrid) - 1;
    if (i < aStak.ViaCount()) aStak.ViaList.erase(aStak.ViaList.begin() + i);
  }
  RefreshAll();
}

void TStakForm::InsertDielectricAt(int position) {
  auto dielectric = model::TDielectric::CreateFromScratch();
  // A rejected dialog drops the new layer as well.
  App().DielectricDialog->initFromDielectric(dielectric.get());
  if (Prompts().ExecDialog(App().DielectricDialog) == QDialog::Accepted) {
    // A position past the end is refused and the new layer dropped.
    aStak.InsertDielectric(position, std::move(dielectric));
  }
  RefreshAll();
}

void TStakForm::AddDielectricAbove() {
  // Inserts at the current entry's index, before it in the list, while "below" uses one index
  // later; an empty list uses 0. Example: current row 3 gives 2 here and 3 below.
  InsertDielectricAt(aStak.DielectricCount() > 0 ? CurrentRow(DielectricGrid) - 1 : 0);
}

void TStakForm::AddDielectricBelow() {
  InsertDielectricAt(aStak.DielectricCount() > 0 ? CurrentRow(DielectricGrid) : 0);
}

void TStakForm::AddMetalHereExecute() {
  // The metal's level is the current dielectric's list index, so row 3 gives "2".
  const int row = CurrentRow(DielectricGrid);
  auto metal = model::TMetal::CreateFromScratch();
  metal->color = MetalColor(aStak);
  // Always a decimal level, also on the lowest layer.
  metal->SonLevel = std::to_string(row - 1);
  EditNewMetal(std::move(metal));
}

void TStakForm::AddViaHereExecute() {
  const int row = CurrentRow(DielectricGrid);
  auto via = model::TVia::CreateFromScratch();
  via->color = ViaColor(aStak);
  // From row 3 the via runs from layer 2's level to layer 1's, as LayerNumberToString writes them.
  via->SonLevel = aStak.LayerNumberToString(row - 1);
  via->SonToLevel = aStak.LayerNumberToString(row - 2);
  EditNewVia(std::move(via));
}

void TStakForm::MoveUp1Execute() {
  if (PageControl1->currentWidget() == MetalsSheet) MoveMetal(-1);
  if (PageControl1->currentWidget() == ViasSheet) MoveVia(-1);
}

void TStakForm::MoveDown1Execute() {
  if (PageControl1->currentWidget() == MetalsSheet) MoveMetal(1);
  if (PageControl1->currentWidget() == ViasSheet) MoveVia(1);
}

namespace {

// r is 1-based, and the entry swaps with its neighbour only when both rows lie in 1..n. With 3
// entries, r = 3 and delta = 1 is refused, while r = 2 and delta = -1 swaps indices 1 and 0.
template <typename List>
bool MoveInList(List& list, int r, int delta) {
  const int n = static_cast<int>(list.size());
  if (r <= n && r + delta <= n && r > 0 && r + delta > 0) {
    std::swap(list[static_cast<size_t>(r - 1)], list[static_cast<size_t>(r - 1 + delta)]);
    return true;
  }
  return false;
}

}  // namespace

void TStakForm::MoveMetal(int delta) {
  const int r = CurrentRow(MetalGrid);
  // The current row follows the moved entry, and a refused move leaves it where it is. The refresh
  // runs either way.
  if (MoveInList(aStak.MetalList, r, delta)) {
    SetCurrentRow(MetalGrid, r + delta);
  }
  RefreshAll();
}

void TStakForm::MoveVia(int delta) {
  const int r = CurrentRow(ViaGrid);
  if (MoveInList(aStak.ViaList, r, delta)) {
    SetCurrentRow(ViaGrid, r + delta);
  }
  RefreshAll();
}

void TStakForm::Split1Execute() {
  model::TMetal* metal = nullptr;
  // When started from the metals tab, the split works on the dielectric at the metal's level,
  // whose row is level + 1. A level outside the dielectric list cancels the split.
  if (PageControl1->currentWidget() == MetalsSheet) {
    metal = CurrentMetal();
    if (!metal) return;
    const int level = aStak.LayerStringToNumber(metal->SonLevel);
    if (level < 0 || level >= aStak.DielectricCount()) return;
    SetCurrentRow(DielectricGrid, level + 1);
    PageControl1->setCurrentWidget(DielectricsSheet);
    QApplication::processEvents();
  }
  model::TDielectric* layer = CurrentDielectric();
  if (!layer) return;
  // Dependencies are recomputed before finding the metal to split at and asking the split form.
  // From the dielectrics tab, metal stays null.
  aStak.SetDependencies();
  model::TMetal* splitMetal = model::SplitMetalOf(*layer, metal);
  auto choice = App().SplitForm->Ask(model::CanSplitAtMetal(*layer, splitMetal));
  if (!choice) return;
  model::SplitResult result =
      model::SplitDielectric(aStak, CurrentRow(DielectricGrid) - 1, *choice, splitMetal);
  if (!result.error.empty()) Prompts().Error(this, Qt(result.error));
  RefreshAll();
}

void TStakForm::Merge1Execute() {
  // These are the 0-based first and last selected rows; fewer than two rows do nothing.
  const int first = SelectionTop() - 1;
  const int last = SelectionBottom() - 1;
  if (first >= last) return;
  aStak.SetDependencies();
  model::MergeResult result =
      model::MergeDielectrics(aStak, first, last, [this](const std::string& question) {
        return Prompts().OkAbort(this, Qt(question)) == Answer::Ok;
      });
  // A refusal is reported without a refresh. Only a completed merge refreshes, and any other
  // outcome leaves the window as it is.
  if (result.outcome == model::MergeOutcome::Refused) {
    Prompts().Error(this, Qt(result.error));
    return;
  }
  if (result.outcome == model::MergeOutcome::Merged) RefreshAll();
}

}  // namespace ui
