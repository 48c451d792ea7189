/*
 * Builds and runs the window for one open stack-up. The constructor puts the actions from
 * StakActions and the tables from StakGrids in a tab widget, next to the text panes from
 * StakTextPanes, and connects every action and table signal to a handler. Every load, save and
 * edit goes through `document`. Its subscription (Listen) refreshes the window: a load calls
 * ShowLoaded, an entry change calls ShowDocument, a save rewrites the native text, and a state
 * change emits StateChanged, which runs UpdateActions. DiskWatch is told the path after each open,
 * save and reload. Closing asks the save question unless CloseAnswered already did.
 */
#include "ui/document/stak_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <optional>

#include "interchange/document_export.h"
#include "interchange/write_son.h"
#include "model/stak_file.h"
#include "ui/dialogs/dielectric_dialog.h"
#include "ui/dialogs/metal_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/via_dialog.h"
#include "ui/document/disk_watch.h"
#include "ui/document/preview_form.h"
#include "ui/document/text_lines_view.h"
#include "ui/frame/app_objects.h"
#include "ui/frame/frame_menus.h"
#include "ui/frame/icons.h"
#include "ui/frame/registry.h"
#include "ui/frame/user_prompts.h"

namespace ui {

namespace {

// Conversions between Qt and standard strings. The function named Qt does not hide the Qt
// namespace in `Qt::WA_DeleteOnClose`, since lookup of a name before `::` ignores functions.
std::string Std(const QString& text) {
  return text.toStdString();
}
QString Qt(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// Only std::exception is caught and shown with its what() text; any other exception still leaves
// the command.
template <typename F>
void TStakForm::Guard(F&& command) {
  try {
    command();
  } catch (const std::exception& e) {
    Prompts().Error(this, Qt(e.what()));
  }
}

// Made without a parent. The area adopts the window further down, and WA_DeleteOnClose deletes it
// once a close goes through. The "[*]" in the title is where Qt shows the modified marker.
TStakForm::TStakForm(QMdiArea* area, AppObjects& objects) : QMdiSubWindow(nullptr), app_(objects) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("MDI Child[*]"));
  setWindowIcon(AppIcon());

  // The form's public action, toolbar and menu fields are copies of the pointers StakActions made,
  // so the rest of the window and the frame reach them through the form.
  actions_ = std::make_unique<StakActions>(this);
  Edit1 = actions_->Edit1;
  Delete1 = actions_->Delete1;
  AddClone = actions_->AddClone;
  Add1 = actions_->Add1;
  AddDielectricAbove1 = actions_->AddDielectricAbove1;
  AddDielectricBelow1 = actions_->AddDielectricBelow1;
  AddMetalHere = actions_->AddMetalHere;
  AddViaHere = actions_->AddViaHere;
  MoveUp1 = actions_->MoveUp1;
  MoveDown1 = actions_->MoveDown1;
  Split1 = actions_->Split1;
  Merge1 = actions_->Merge1;
  LineCalculator1 = actions_->LineCalculator1;
  Undo1 = actions_->Undo1;
  Redo1 = actions_->Redo1;
  ActionToolBar1 = actions_->ActionToolBar1;
  ActionToolBar2 = actions_->ActionToolBar2;
  ActionToolBar3 = actions_->ActionToolBar3;
  PopupMenu1 = actions_->PopupMenu1;
  // Each action's triggered signal runs its handler inside Guard, so a failing command shows an
  // error box instead of leaving the slot with an exception.
  const std::pair<QAction*, void (TStakForm::*)()> handlers[] = {
      {Edit1, &TStakForm::Edit1Execute},
      {Delete1, &TStakForm::Delete1Execute},
      {AddClone, &TStakForm::AddCloneExecute},
      {Add1, &TStakForm::Add1Execute},
      {AddDielectricAbove1, &TStakForm::AddDielectricAbove},
      {AddDielectricBelow1, &TStakForm::AddDielectricBelow},
      {AddMetalHere, &TStakForm::AddMetalHereExecute},
      {AddViaHere, &TStakForm::AddViaHereExecute},
      {MoveUp1, &TStakForm::MoveUp1Execute},
      {MoveDown1, &TStakForm::MoveDown1Execute},
      {Split1, &TStakForm::Split1Execute},
      {Merge1, &TStakForm::Merge1Execute},
      {LineCalculator1, &TStakForm::LineCalculator1Execute},
      {Undo1, &TStakForm::Undo1Execute},
      {Redo1, &TStakForm::Redo1Execute},
  };
  for (const auto& [a, handler] : handlers) {
    connect(a, &QAction::triggered, this, [this, handler] { Guard([&] { (this->*handler)(); }); });
  }

  // grids_ and panes_ are members, built before this body runs; the form only copies out the
  // widgets they created.
  DielectricGrid = grids_.DielectricGrid;
  MetalGrid = grids_.MetalGrid;
  ViaGrid = grids_.ViaGrid;
  // The row keys can be added only once the three tables exist.
  actions_->AddRowKeys(DielectricGrid, MetalGrid, ViaGrid);
  ImportSheet = panes_.ImportSheet;
  StakSheet = panes_.StakSheet;
  ImportMemo = panes_.ImportMemo;
  StakMemo = panes_.StakMemo;
  ImportView = panes_.ImportView;
  StakView = panes_.StakView;

  PageControl1 = new QTabWidget;
  PageControl1->tabBar()->setExpanding(false);
  PageControl1->setUsesScrollButtons(false);  // let the tabs wrap rather than scroll

  // Each table tab is a zero-margin column with its toolbar above its table. Tab order is
  // Dielectrics, Metals, Vias, Import/Export, Material File; toolbar 3 goes on Dielectrics, 1 on
  // Metals, 2 on Vias.
  auto sheet = [this](QWidget*& page, const QString& caption, QToolBar* bar, QTableWidget* grid) {
    page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(grid);
    PageControl1->addTab(page, caption);
  };
  sheet(DielectricsSheet, QStringLiteral("Dielectrics"), ActionToolBar3, DielectricGrid);
  sheet(MetalsSheet, QStringLiteral("Metals"), ActionToolBar1, MetalGrid);
  sheet(ViasSheet, QStringLiteral("Vias"), ActionToolBar2, ViaGrid);
  PageControl1->addTab(ImportSheet, QStringLiteral("Import/Export"));
  PageControl1->addTab(StakSheet, QStringLiteral("Material File"));

  PageControl1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The rules run before the menu opens, so its entries match the tab and row under the pointer.
  connect(PageControl1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    UpdateActions();
    PopupMenu1->popup(PageControl1->mapToGlobal(pos));
  });
  // The enabling rules depend on which tab is in front.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });

  // The click handler also runs when keyboard navigation changes the row; a move to another column
  // of the same row does not redraw. Double clicks edit the document, so they go through Guard.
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
  // The first callback gives a cell's editing text, or nullopt when the column is not editable or
  // the row is the header (0) or past the last entry; row 3 reads list position 2. The second
  // callback applies the typed text as an edit.
  grids_.SetCellEditing(
      [this](model::EntryKind table, int row, int column) -> std::optional<QString> {
        const auto field = model::EditableCell(table, column);
        if (!field || row < 1 || row > EntryCount(table)) return std::nullopt;
        return Qt(model::CellEditText(Stak(), row - 1, *field));
      },
      [this](model::EntryKind table, int row, int column, const QString& text) {
        Guard([&] { CellEdited(table, row, column, text); });
      });

  setWidget(PageControl1);
  // Same size as the default that ReadPlacement is given below.
  resize(884, 662);
  // Joins the area before the stored placement is read, as the header requires.
  if (area) area->addSubWindow(this);
  LeaveCloseKeysToTheFrame(this);
  // A window last closed as a thin tile opens at its usable default size instead.
  registry::ReadPlacement(this, QStringLiteral("stak_"), QSize(884, 662));
  // Order matters. The tables are filled and the subscription made before StateChanged is
  // connected, and the final UpdateActions sets the first command states and title.
  PageControl1->setCurrentWidget(DielectricsSheet);
  RefreshTables();
  Listen();
  connect(this, &TStakForm::StateChanged, this, &TStakForm::UpdateActions);
  UpdateActions();

  // The watcher comes last; a change seen on disk runs FileChangedOutside under Guard.
  diskWatch_ = new DiskWatch(this);
  connect(diskWatch_, &DiskWatch::changedOutside, this,
          [this] { Guard([&] { FileChangedOutside(); }); });
}

// The preview loses both back-pointers, since the stack-up belongs to `document`, which dies with
// this window. It is allowed to close and is deleted later from the event loop.
TStakForm::~TStakForm() {
  // The cross-section window must not outlive the stack-up it draws.
  if (PreviewForm) {
    PreviewForm->StakForm = nullptr;
    PreviewForm->aStak = nullptr;
    PreviewForm->allowClose = true;
    PreviewForm->deleteLater();
  }
}

void TStakForm::FillGrid(QTableWidget* grid, model::TableText table) {
  grids_.Fill(grid, std::move(table));
}

void TStakForm::SetMemo(QPlainTextEdit* memo, const model::TextLines& lines) {
  panes_.SetMemo(memo, lines);
}

void TStakForm::setLargeIcons() {
  actions_->SetIconSize(32);
}

void TStakForm::setSmallIcons() {
  actions_->SetIconSize(16);
}

// All three tables are rebuilt from the stack-up's current lists each time.
void TStakForm::RefreshTables() {
  FillGrid(DielectricGrid, model::DielectricTableText(Stak()));
  FillGrid(MetalGrid, model::MetalTableText(Stak()));
  FillGrid(ViaGrid, model::ViaTableText(Stak()));
}

// Reads the preview's selected entry as a plain pointer (nullptr for monostate) and clears the
// selection unless some entry in the three lists has that address.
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
  if (!selected) return;
  auto listed = [selected](const auto& list) {
    return std::any_of(list.begin(), list.end(),
                       [selected](const auto& entry) { return entry.get() == selected; });
  };
  if (!listed(Stak().DielectricList) && !listed(Stak().MetalList) && !listed(Stak().ViaList)) {
    PreviewForm->selectedObject = {};
  }
}

// Asks the document to refresh itself, then shows the result.
void TStakForm::RefreshAll() {
  document.Refresh();
  ShowDocument();
}

// The stale selection is cleared before the drawing is redone, so a removed entry is not
// highlighted. UpdateActions comes last because the rules read the refilled tables' rows.
void TStakForm::ShowDocument() {
  RefreshTables();
  SetMemo(StakMemo, document.StakText());
  ClearStaleSelection();
  if (PreviewForm) PreviewForm->DrawStackup();
  UpdateProblems();
  UpdateActions();
}

const QString TStakForm::FileName() const {
  return Qt(document.FileName());
}

// The first three events are exclusive and checked in that order, so Loaded wins over
// EntriesChanged. StateChanged is checked on its own and is emitted together with any of them.
void TStakForm::Listen() {
  listening_ = document.Subscribe([this](const model::DocumentChange& change) {
    if (change.Has(model::DocumentEvent::Loaded)) {
      ShowLoaded();
    } else if (change.Has(model::DocumentEvent::EntriesChanged)) {
      ShowDocument();
    } else if (change.Has(model::DocumentEvent::Saved)) {
      // A save rebuilds the native text.
      SetMemo(StakMemo, document.StakText());
      UpdateProblems();
    }
    if (change.Has(model::DocumentEvent::StateChanged)) emit StateChanged();
  });
}

// With no file name the title keeps its initial text. For "a[*].stak" the title becomes
// "a[*][*].stak[*]", which Qt shows as "a[*].stak" plus the marker. Titles and flags are compared
// before being set, so repeated calls change nothing.
void TStakForm::SyncTitle() {
  const QString name = FileName();
  if (!name.isEmpty()) {
    // A literal "[*]" in a name is doubled so that only the marker is replaced.
    const QString title = QString(name).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")) +
                          QStringLiteral("[*]");
    if (windowTitle() != title) setWindowTitle(title);
    // The cross-section carries the same "*" as its table.
    const QString preview = title + QStringLiteral(" - stackup preview");
    if (PreviewForm && PreviewForm->windowTitle() != preview) PreviewForm->setWindowTitle(preview);
  }
  if (isWindowModified() != document.Changed()) setWindowModified(document.Changed());
  if (PreviewForm && PreviewForm->isWindowModified() != document.Changed()) {
    PreviewForm->setWindowModified(document.Changed());
  }
}

// Nothing is shown when the top-level window is not a QMainWindow.
void TStakForm::ShowStatus(const QString& text) {
  if (auto* frame = qobject_cast<QMainWindow*>(window())) frame->statusBar()->showMessage(text);
}

// EntryKind::None, like any value outside the switch, counts 0.
int TStakForm::EntryCount(model::EntryKind kind) const {
  switch (kind) {
    case model::EntryKind::Dielectric:
      return Stak().DielectricCount();
    case model::EntryKind::Metal:
      return Stak().MetalCount();
    case model::EntryKind::Via:
      return Stak().ViaCount();
    case model::EntryKind::None:
      break;
  }
  return 0;
}

int TStakForm::CurrentRow(const QTableWidget* grid) const {
  return StakGrids::CurrentRow(grid);
}

int TStakForm::SelectionTop() const {
  return grids_.SelectionTop();
}

int TStakForm::SelectionBottom() const {
  return grids_.SelectionBottom();
}

bool TStakForm::OneDielectricRowSelected() const {
  return grids_.OneDielectricRowSelected();
}

// The table row becomes a list position by subtracting 1: row 1 is position 0, and the header row
// gives -1.
const model::TDielectric* TStakForm::CurrentDielectric() const {
  return Stak().GetDielectric(CurrentRow(DielectricGrid) - 1);
}
const model::TMetal* TStakForm::CurrentMetal() const {
  return Stak().GetMetal(CurrentRow(MetalGrid) - 1);
}
const model::TVia* TStakForm::CurrentVia() const {
  return Stak().GetVia(CurrentRow(ViaGrid) - 1);
}

// Entries are found by address. An entry in none of the lists leaves the tab and rows as they
// were; position i is shown on row i + 1 below the header.
void TStakForm::SelectEntry(const drawing::StakObject& entry) {
  auto indexOf = [](const auto& list, const void* wanted) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].get() == wanted) return static_cast<int>(i);
    }
    return -1;
  };
  if (auto* d = std::get_if<const model::TDielectric*>(&entry)) {
    int i = indexOf(Stak().DielectricList, *d);
    if (i < 0) return;
    SetCurrentRow(DielectricGrid, i + 1);
    PageControl1->setCurrentWidget(DielectricsSheet);
  } else if (auto* m = std::get_if<const model::TMetal*>(&entry)) {
    int i = indexOf(Stak().MetalList, *m);
    if (i < 0) return;
    SetCurrentRow(MetalGrid, i + 1);
    PageControl1->setCurrentWidget(MetalsSheet);
  } else if (auto* v = std::get_if<const model::TVia*>(&entry)) {
    int i = indexOf(Stak().ViaList, *v);
    if (i < 0) return;
    SetCurrentRow(ViaGrid, i + 1);
    PageControl1->setCurrentWidget(ViasSheet);
  }
}

// The rules run first, even without a preview. With a preview, its selection becomes the current
// row's entry, or is cleared when the row holds none, and it is redrawn.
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

// The list position is taken once and reused inside the edit. Nothing changes when the dialog
// gives no result; an accepted result replaces that entry as one undo step.
void TStakForm::DielectricGridDblClick() {
  const int i = CurrentRow(DielectricGrid) - 1;
  const model::TDielectric* d = Stak().GetDielectric(i);
  if (!d) return;
  if (auto edited = app_.DielectricDialog->Edit(*d)) {
    ApplyEdit("Edit dielectric",
              [&](model::Tstak& s) { return model::ReplaceDielectric(s, i, *edited); });
  }
}

void TStakForm::MetalGridDblClick() {
  const int i = CurrentRow(MetalGrid) - 1;
  const model::TMetal* m = Stak().GetMetal(i);
  if (!m) return;
  if (auto edited = app_.MetalDialog->Edit(*m, Stak())) {
    ApplyEdit("Edit metal", [&](model::Tstak& s) { return model::ReplaceMetal(s, i, *edited); });
  }
}

void TStakForm::ViaGridDblClick() {
  const int i = CurrentRow(ViaGrid) - 1;
  const model::TVia* v = Stak().GetVia(i);
  if (!v) return;
  if (auto edited = app_.ViaDialog->Edit(*v, Stak())) {
    ApplyEdit("Edit via", [&](model::Tstak& s) { return model::ReplaceVia(s, i, *edited); });
  }
}

// ---- Loading and saving ----

void TStakForm::LoadFile(const QString& aFilename) {
  // The window shows what it reads when the document says it was loaded, also when the reader
  // stopped half way (then the caller reports the error).
  document.Open(Std(aFilename));
  // The watcher learns the path only when Open returned; if Open throws, the exception reaches the
  // caller before this line.
  diskWatch_->Remember(aFilename);
  if (!document.OpenMessage().empty()) Prompts().Information(this, Qt(document.OpenMessage()));
}

// The preview is pointed at the document's stack-up and its display settings are reapplied before
// the redraw. The import text is replaced only when the load came from an import source.
void TStakForm::ShowLoaded() {
  SetMemo(StakMemo, document.StakText());
  if (!document.ImportSource().empty()) SetMemo(ImportMemo, document.ImportText());
  if (PreviewForm) {
    PreviewForm->aStak = &document.Stak();
    PreviewForm->SetDisplaySettings();
  }
  RefreshTables();
  if (PreviewForm) PreviewForm->DrawStackup();
  UpdateProblems();
  UpdateActions();
}

// askingAboutDisk_ keeps a second notice from opening another question while one is open. Notices
// for a path other than the document's current file are ignored.
void TStakForm::FileChangedOutside() {
  const QString filename = FileName();
  if (askingAboutDisk_ || diskWatch_->path() != filename) return;
  askingAboutDisk_ = true;
  const QString name = QFileInfo(filename).fileName();
  const Answer answer = Prompts().YesNoCancel(
      this, name + QStringLiteral(" was changed by another program. Reload it?") +
                (document.Changed() ? QStringLiteral(" Your unsaved changes would be lost.")
                                    : QString()));
  askingAboutDisk_ = false;
  // Yes reloads; No and Cancel both keep the window's version.
  if (answer != Answer::Yes) {
    // Kept as it is, but it is no longer what the file holds: Close and Exit must ask before
    // this version is lost, and a later Save asks before it overwrites the change.
    if (!document.Changed()) {
      document.MarkUnsaved();
      UpdateActions();
    }
    return;
  }
  // Read as when opened, with undo starting afresh.
  document.Reload();
  diskWatch_->Remember(filename);
  if (!document.OpenMessage().empty()) Prompts().Information(this, Qt(document.OpenMessage()));
}

void TStakForm::TakeRecovered(const QString& name) {
  // The document reads the recovery file, and the watcher then takes the name it belongs to.
  document.Recover(Std(name));
  diskWatch_->Remember(name);
}

bool TStakForm::MayOverwrite(const QString& path) {
  // Writing is allowed without asking when the target is not the watched file or the watched file
  // has no outside change. Otherwise only Yes allows it.
  if (diskWatch_->path() != path || !diskWatch_->ChangedOutside()) return true;
  const QString name = QFileInfo(path).fileName();
  return Prompts().YesNoCancel(
             this, name + QStringLiteral(" was changed by another program since it was opened "
                                         "or saved here. Overwrite that change?")) == Answer::Yes;
}

bool TStakForm::SaveStakFile() {
  // A document that still needs a name goes through Save As.
  if (document.NeedsName()) return SaveStakFileAs();
  const QString filename = FileName();
  if (!MayOverwrite(filename)) return false;
  document.Save();
  // The watcher is given the file as just written.
  diskWatch_->Remember(filename);
  return true;
}

namespace {

// The save dialog starts in the document's folder with its name, as a native file.
QString SaveAsPreset(const QString& filename) {
  // "dir/board.xml" gives "dir/board.stak", and "board" gives "board.stak". A name without '/'
  // stays without a folder.
  const QFileInfo info(filename);
  QString name = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
  if (!name.endsWith(QStringLiteral(".stak"), Qt::CaseInsensitive)) name += QStringLiteral(".stak");
  return filename.contains(QLatin1Char('/')) ? info.dir().filePath(name) : name;
}

}  // namespace

bool TStakForm::SaveStakFileAs() {
  auto choice = Prompts().SaveFile(this, QStringLiteral("*.stak|*.stak"), 1,
                                   SaveAsPreset(FileName()), QStringLiteral("stak"));
  // No choice means the dialog was cancelled, so nothing is written and false is returned.
  if (!choice) return false;
  if (!MayOverwrite(choice->path)) return false;
  document.SaveAs(Std(choice->path));
  diskWatch_->Remember(choice->path);
  return true;
}

void TStakForm::Export(const interchange::Format& format, int variant, const QString& Filename) {
  interchange::WriteOptions options;
  options.sonVersion = variant;
  // Cell sizes go in as text from the settings dialog; without that dialog the options keep their
  // defaults.
  if (TSettingsDialog* s = app_.SettingsDialog) {
    options.cells = {Std(s->CellSizeX()), Std(s->CellSizeY()), Std(s->NumCellsX()),
                     Std(s->NumCellsY())};
  }
  interchange::WriteResult result;
  const auto show = [this] {
    SetMemo(ImportMemo, document.ImportText());
    UpdateProblems();
  };
  // A refused export shows its message and leaves the import text as it was. Any other failure
  // still shows whatever the document now holds, then rethrows to the caller. The written path can
  // differ from Filename, so the file opened afterwards is result.path.
  try {
    result = interchange::ExportDocument(document, format, options, Std(Filename));
  } catch (const interchange::ExportRefused& e) {
    Prompts().Error(this, Qt(e.what()));
    return;
  } catch (...) {
    show();
    throw;
  }
  show();
  if (!result.message.empty()) Prompts().Information(this, Qt(result.message));
  if (format.showAfterExport) Prompts().OpenExternal(QUrl::fromLocalFile(Qt(result.path)));
}

// ---- Closing ----

bool TStakForm::FormCloseQuery() {
  // An unchanged document closes without a question.
  if (!document.Changed()) return true;
  const Answer answer =
      Prompts().YesNoCancel(this, QStringLiteral("Save changes to material file ") +
                                      QFileInfo(FileName()).fileName() + QStringLiteral(" ?"));
  if (answer == Answer::Yes) {
    bool saved = false;
    // A failing save is reported here and counts as not saved, so the exception never leaves the
    // close.
    try {
      saved = SaveStakFile();
    } catch (const std::exception& e) {
      Prompts().Error(this, Qt(e.what()));
    }
    QApplication::processEvents();
    // A save that did not happen keeps the window and its changes.
    return saved;
  }
  // Cancel keeps the window open, and No lets it close unsaved.
  return answer == Answer::No;
}

void TStakForm::CloseAnswered() {
  // The flag skips the question in closeEvent. It is reset when the close is refused, so a later
  // close asks again.
  closeAnswered_ = true;
  if (!close()) closeAnswered_ = false;
}

void TStakForm::FormClose() {
  // The placement is stored under the same "stak_" prefix that ReadPlacement reads.
  registry::WritePlacement(this, QStringLiteral("stak_"));
  if (PreviewForm) {
    // PreviewForm is cleared before the preview closes, so neither this window nor its destructor
    // reaches the preview again.
    TPreviewForm* preview = PreviewForm;
    PreviewForm = nullptr;
    preview->StakForm = nullptr;
    preview->allowClose = true;
    preview->close();
  }
}

void TStakForm::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window; WA_DeleteOnClose then deletes nothing.
  if (!closeAnswered_ && !FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  QMdiSubWindow::closeEvent(event);
}

StakActionState TStakForm::ActionState() const {
  StakActionState s;
  QWidget* tab = PageControl1->currentWidget();
  // Any tab other than the three tables counts as Text.
  s.tab = tab == DielectricsSheet ? StakActionState::Tab::Dielectrics
          : tab == MetalsSheet    ? StakActionState::Tab::Metals
          : tab == ViasSheet      ? StakActionState::Tab::Vias
                                  : StakActionState::Tab::Text;
  s.dielectricCount = Stak().DielectricCount();
  s.metalCount = Stak().MetalCount();
  s.viaCount = Stak().ViaCount();
  s.dielectricRow = CurrentRow(DielectricGrid);
  s.metalRow = CurrentRow(MetalGrid);
  s.viaRow = CurrentRow(ViaGrid);
  s.selectionTop = SelectionTop();
  s.selectionBottom = SelectionBottom();
  s.undoStep = Qt(document.UndoName());
  s.redoStep = Qt(document.RedoName());
  return s;
}

void TStakForm::UpdateActions() {
  // The title is synced after the rules, so the modified marker follows the changed flag on every
  // state change.
  actions_->Update(ActionState());
  SyncTitle();
}

}  // namespace ui
