/*
 * The frame of a multi-document editor, in which each open file is a pair of MDI child windows: a
 * TStakForm table and a TPreviewForm cross-section that point at each other. Menu and toolbar
 * commands act on whichever table GetActiveDocument resolves from the window in front, and they
 * run through Guard, which turns a std::exception into an error box. UpdateActions recomputes the
 * enabled states, the Undo and Redo captions, the problem count and the title; sub-window
 * activation and each document's StateChanged, ProblemsChanged and destroyed signals drive it.
 * Edit-menu row commands are proxies that forward to the front document's own actions. Placement,
 * preferences and recent files are read at construction and first show, and written on close.
 */
#include "ui/frame/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "drawing/cross_section.h"
#include "interchange/apply_design.h"
#include "interchange/document_export.h"
#include "interchange/format_registry.h"
#include "interchange/import_son.h"
#include "interchange/write_son.h"
#include "model/validate.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/document/preview_form.h"
#include "ui/document/stak_actions.h"
#include "ui/document/stak_form.h"
#include "ui/frame/app_objects.h"
#include "ui/frame/frame_menus.h"
#include "ui/frame/frame_settings.h"
#include "ui/frame/icons.h"
#include "ui/frame/problems_panel.h"
#include "ui/frame/recovery_files.h"
#include "ui/frame/registry.h"
#include "ui/frame/user_prompts.h"
#include "ui/frame/window_tiling.h"
#include "ui/help/about_box.h"
#include "ui/help/help_windows.h"
#include "ui/tools/line_calculator_window.h"

namespace ui {

namespace {

// Uses the view's explicit length, so the text need not be null-terminated.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The filter string of one file dialog, as the interchange format registry builds it.
QString Filter(interchange::FileDialog dialog) {
  return QString::fromStdString(interchange::DialogFilter(dialog));
}

// Longest dropped path taken, as the drop buffer of the desktop holds.
constexpr int kMaxDroppedPath = 1023;

}  // namespace

// Only std::exception and types derived from it are caught; the message is shown and control
// returns to the event loop instead of the exception leaving a Qt slot.
template <typename F>
void TMainForm::Guard(F&& command) {
  try {
    command();
  } catch (const std::exception& e) {
    Prompts().Error(this, QString::fromStdString(e.what()));
  }
}

// Order matters here: objects_ points back at the frame first, the MDI area and the problems dock
// exist before BuildFrameMenus creates the actions connected below, and the recent list is loaded
// before its menu is filled.
TMainForm::TMainForm(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), arguments_(arguments) {
  objects_.MainForm = this;
  setWindowTitle(QStringLiteral("Stakwise"));
  setWindowIcon(AppIcon());
  setAcceptDrops(true);
  // Parented to the frame, so Qt deletes it together with the frame.
  Recovery = new RecoveryFiles(this);
  resize(874, 577);

  MdiArea = new QMdiArea(this);
  MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(MdiArea);
  // The dock starts hidden; OpenDocument shows it when a load leaves notes or errors, and the
  // Window menu carries its toggle action.
  ProblemsPanel = new TProblemsPanel(this);
  addDockWidget(Qt::BottomDockWidgetArea, ProblemsPanel);
  ProblemsPanel->hide();

  BuildFrameMenus(this, *this);

  // Each frame action paired with its handler; the loop below connects every pair once, each
  // through Guard.
  const std::pair<QAction*, std::function<void()>> commands[] = {
      {FileNew1, [this] { FileNew1Execute(); }},
      {FileOpen1, [this] { FileOpen1Execute(); }},
      {FileSave1, [this] { FileSave1Execute(); }},
      {FileSaveAs1, [this] { FileSaveAs1Execute(); }},
      {FileExport1, [this] { FileExport1Execute(); }},
      {FileExportPicture1, [this] { FileExportPicture1Execute(); }},
      {FileApplyToDesign1, [this] { FileApplyToDesign1Execute(); }},
      {FileImport1, [this] { FileImport1Execute(); }},
      {acPreferences, [this] { acPreferencesExecute(); }},
      {FileClose1, [this] { FileClose1Execute(); }},
      {FileExit1, [this] { close(); }},
      {EditUndo1, [this] { EditUndo1Execute(); }},
      {EditRedo1, [this] { EditRedo1Execute(); }},
      {WindowCascade2, [this] { MdiArea->cascadeSubWindows(); }},
      // Each document's table and cross-section side by side in a tile of their own.
      {WindowTileHorizontal2, [this] { TileDocuments(MdiArea, TileDirection::Horizontal); }},
      {WindowTileVertical2, [this] { TileDocuments(MdiArea, TileDirection::Vertical); }},
      {WindowClose1, [this] { FileClose1Execute(); }},
      {UpdateCheck, [this] { OpenProjectPage(); }},
      {HelpAbout1, [this] { HelpAbout1Execute(); }},
      {HelpGuide1, [this] { HelpGuide1Execute(); }},
      {HelpShortcuts1, [this] { HelpShortcuts1Execute(); }},
      {ToolsLineCalculator1, [this] { ToolsLineCalculator1Execute(); }},
      {acFixedHeight, [this] { acFixedHeightExecute(); }},
      {acProportionalView, [this] { acProportionalViewExecute(); }},
  };
  // The handler is captured by copy because this table is a local array that is gone once the
  // constructor returns.
  for (const auto& [a, handler] : commands) {
    connect(a, &QAction::triggered, this, [this, handler] { Guard(handler); });
  }
  // The init-capture copies the member pointer, because a structured binding cannot be captured by
  // a lambda before C++20. The proxy refreshes the front document's enabling and fires that
  // document's own action only when it is enabled, so a shortcut on the proxy cannot run a command
  // the document would refuse.
  for (const auto& [proxy, command] : RowCommands()) {
    connect(proxy, &QAction::triggered, this, [this, command = command] {
      TStakForm* doc = GetActiveDocument();
      if (!doc) return;
      doc->UpdateActions();
      if ((doc->*command)->isEnabled()) (doc->*command)->trigger();
    });
  }
  // The proxies' enabled states and key captions are refreshed whenever the menu opens, and once
  // now so that toolbar and shortcut use are right from the start.
  connect(EditMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateEditMenu);
  UpdateEditMenu();
  connect(RecentFilesMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateRecentFilesMenu);
  connect(WindowMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateWindowMenu);
  UpdateWindowMenu();

  statusBar()->showMessage(QString());
  // A permanent widget sits at the right of the status bar; UpdateActions sets its text from the
  // problems panel.
  ProblemCount = new QLabel;
  statusBar()->addPermanentWidget(ProblemCount);

  // An empty page URL hides the UpdateCheck action.
  SetProjectPage(ProjectPageUrl());
  // The stored geometry is applied before the first show; FormShow later pulls it onto the screen
  // if it reaches past it.
  FrameSettings::ReadPlacement(this);
  recentFiles.Load();
  UpdateRecentFilesMenu();

  // The enabling rules and the Undo and Redo texts follow the window in front and what its
  // document reports (see OpenDocument).
  connect(MdiArea, &QMdiArea::subWindowActivated, this, &TMainForm::UpdateActions);
  // With no child windows yet, this disables every document command from the start.
  UpdateActions();
}

TMainForm::~TMainForm() {
  // Documents are deleted with the frame's children by the base destructors, after this body has
  // run; disconnecting them first keeps their signals from calling UpdateActions on a partly
  // destroyed frame.
  for (TStakForm* doc : Documents()) disconnect(doc, nullptr, this, nullptr);
}

// activeSubWindow is null while the application is not active; currentSubWindow still names the
// window last in front.
QMdiSubWindow* TMainForm::ActiveChild() const {
  QMdiSubWindow* active = MdiArea->activeSubWindow();
  if (!active) active = MdiArea->currentSubWindow();
  return active;
}

// The list is in subWindowList's default creation order and keeps only tables, skipping their
// previews.
QList<TStakForm*> TMainForm::Documents() const {
  QList<TStakForm*> result;
  for (QMdiSubWindow* w : MdiArea->subWindowList()) {
    if (auto* doc = qobject_cast<TStakForm*>(w)) result << doc;
  }
  return result;
}

QList<TPreviewForm*> TMainForm::Previews() const {
  QList<TPreviewForm*> result;
  for (QMdiSubWindow* w : MdiArea->subWindowList()) {
    if (auto* preview = qobject_cast<TPreviewForm*>(w)) result << preview;
  }
  return result;
}

// The first table whose file name SamePath matches; null if none does.
TStakForm* TMainForm::FindDocument(const QString& path) const {
  for (TStakForm* doc : Documents()) {
    if (SamePath(doc->FileName(), path)) return doc;
  }
  return nullptr;
}

// A null document is ignored, which covers a Window-menu entry whose QPointer went null when its
// document closed.
void TMainForm::ActivateDocument(TStakForm* doc) {
  if (!doc) return;
  if (doc->isMinimized()) doc->showNormal();
  MdiArea->setActiveSubWindow(doc);
}

// An already open file is brought to the front instead of being loaded a second time.
TStakForm* TMainForm::OpenFile(const QString& path) {
  TStakForm* doc = FindDocument(path);
  if (doc) {
    ActivateDocument(doc);
  } else {
    doc = OpenDocument(path);
  }
  // Only a path that is an existing file enters the recent list.
  if (QFileInfo(path).isFile()) {
    recentFiles.Add(path);
    // The menu is filled when shown, but a disabled one is never shown.
    UpdateRecentFilesMenu();
  }
  return doc;
}

// A path that is neither on disk nor open is dropped from the list with a message; an open
// document whose file has gone is still brought to the front.
void TMainForm::OpenRecentFile(const QString& path) {
  if (!QFileInfo(path).isFile() && !FindDocument(path)) {
    recentFiles.Remove(path);
    UpdateRecentFilesMenu();
    Prompts().Information(this, QStringLiteral("File not found: ") +
                                    QDir::toNativeSeparators(path) +
                                    QStringLiteral("\nIt has been removed from the recent files."));
    return;
  }
  OpenFile(path);
  UpdateRecentFilesMenu();
}

// Entries are numbered from 1 with an access key, so the third path shows as "&3 " followed by the
// native path. Actions that clear() removes are deleted by the menu together with their
// connections.
void TMainForm::UpdateRecentFilesMenu() {
  RecentFilesMenu->clear();
  const QStringList& paths = recentFiles.files();
  for (int i = 0; i < paths.size(); ++i) {
    const QString path = paths[i];
    QAction* a = RecentFilesMenu->addAction(QStringLiteral("&") + QString::number(i + 1) +
                                            QLatin1Char(' ') + QDir::toNativeSeparators(path));
    a->setData(path);
    // The path is captured by value because the list these entries come from is rebuilt whenever
    // it changes.
    connect(a, &QAction::triggered, this, [this, path] { Guard([&] { OpenRecentFile(path); }); });
  }
  RecentFilesMenu->setEnabled(!paths.isEmpty());
}

// Rebuilt on every show: the fixed commands, then the problems toggle, then one checkable entry
// per table with the front one checked.
void TMainForm::UpdateWindowMenu() {
  WindowMenu->clear();
  WindowMenu->addActions(
      {WindowCascade2, WindowTileHorizontal2, WindowTileVertical2, WindowClose1});
  WindowMenu->addSeparator();
  WindowMenu->addAction(ProblemsPanel->toggleViewAction());
  const auto docs = Documents();
  if (docs.isEmpty()) return;
  WindowMenu->addSeparator();
  TStakForm* active = GetActiveDocument();
  for (int i = 0; i < docs.size(); ++i) {
    TStakForm* doc = docs[i];
    // Access keys for the first nine entries only.
    const QString number =
        i < 9 ? QStringLiteral("&") + QString::number(i + 1) : QString::number(i + 1);
    QAction* a = WindowMenu->addAction(number + QLatin1Char(' ') +
                                       QDir::toNativeSeparators(doc->FileName()));
    a->setCheckable(true);
    a->setChecked(doc == active);
    // The document may close while the menu holds this entry; the QPointer then yields null.
    QPointer<TStakForm> target(doc);
    connect(a, &QAction::triggered, this, [this, target] { ActivateDocument(target); });
  }
}

// A preview in front resolves to its linked table through StakForm; any other kind of sub-window
// gives null.
TStakForm* TMainForm::GetActiveDocument() const {
  QMdiSubWindow* active = ActiveChild();
  if (!active) {
    // No active child (the frame itself lost focus): the last opened document.
    auto docs = Documents();
    return docs.isEmpty() ? nullptr : docs.last();
  }
  if (auto* doc = qobject_cast<TStakForm*>(active)) return doc;
  if (auto* preview = qobject_cast<TPreviewForm*>(active)) return preview->StakForm;
  return nullptr;
}

// The table and preview are created, linked both ways and shown before the load. The signals are
// connected first, so whatever the load reports already reaches the frame.
TStakForm* TMainForm::OpenDocument(const QString& aFilename) {
  auto* doc = new TStakForm(MdiArea, objects_);
  connect(doc, &TStakForm::StateChanged, this, &TMainForm::UpdateActions);
  connect(doc, &TStakForm::ProblemsChanged, this, &TMainForm::UpdateActions);
  // Once it is gone (the frame's own close included), the rules run on what is left.
  connect(doc, &QObject::destroyed, this,
          [this] { QTimer::singleShot(0, this, &TMainForm::UpdateActions); });
  doc->show();
  auto* preview = new TPreviewForm(MdiArea, &objects_);
  preview->StakForm = doc;
  doc->PreviewForm = preview;
  preview->BuildPopupMenu(acFixedHeight, acProportionalView);
  // Large icons are used when no settings dialog is registered.
  const bool large = objects_.SettingsDialog ? objects_.SettingsDialog->LargeIcons : true;
  if (large) {
    preview->setLargeIcons();
    doc->setLargeIcons();
  } else {
    preview->setSmallIcons();
    doc->setSmallIcons();
  }
  preview->show();
  // The preview goes in front; GetActiveDocument maps it back to its table.
  MdiArea->setActiveSubWindow(preview);
  // A failed load is reported, but the pair stays open with whatever was read.
  try {
    doc->LoadFile(aFilename);
  } catch (const std::exception& e) {
    Prompts().Error(this, QString::fromStdString(e.what()));
  }
  // What the reader skipped, or an error in what it read, is shown without being asked for.
  const auto& problems = doc->Problems();
  if (!doc->document.LoadNotes().empty() ||
      std::any_of(problems.begin(), problems.end(),
                  [](const model::Finding& f) { return f.severity == model::Severity::Error; })) {
    ProblemsPanel->show();
  }
  // Side by side in a free part of the area (as the Problems list leaves it); the stored pair
  // for the first, moved inside.
  if (layout()) layout()->activate();
  std::optional<PairRects> stored;
  const auto table = registry::StoredPlacement(QStringLiteral("stak_"));
  const auto section = registry::StoredPlacement(QStringLiteral("preview_"));
  // The stored placement is used only when both halves, kept under their own key prefixes, are
  // present.
  if (table && section) stored = PairRects{*table, *section};
  PlaceNewDocument(MdiArea, doc, stored);
  UpdateActions();
  return doc;
}

void TMainForm::ApplyDisplaySettings() {
  auto previews = Previews();
  // Previews no longer linked to a table are skipped; each of the others takes the current
  // settings and redraws.
  for (auto it = previews.rbegin(); it != previews.rend(); ++it) {
    TPreviewForm* preview = *it;
    if (!preview->StakForm) continue;
    preview->SetDisplaySettings();
    preview->DrawStackup();
  }
}

// The choice is also written into the settings dialog, so WriteSettings stores it and new
// documents pick it up.
void TMainForm::setLargeIcons() {
  ToolBar->setIconSize(QSize(32, 32));
  if (objects_.SettingsDialog) objects_.SettingsDialog->LargeIcons = true;
  auto windows = MdiArea->subWindowList();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (auto* preview = qobject_cast<TPreviewForm*>(*it)) preview->setLargeIcons();
    if (auto* doc = qobject_cast<TStakForm*>(*it)) doc->setLargeIcons();
  }
}

// Mirror of setLargeIcons at 16 pixels.
void TMainForm::setSmallIcons() {
  ToolBar->setIconSize(QSize(16, 16));
  if (objects_.SettingsDialog) objects_.SettingsDialog->LargeIcons = false;
  auto windows = MdiArea->subWindowList();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (auto* preview = qobject_cast<TPreviewForm*>(*it)) preview->setSmallIcons();
    if (auto* doc = qobject_cast<TStakForm*>(*it)) doc->setSmallIcons();
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Runs FormShow only on the first show; later shows, such as after a minimize, neither refit the
  // window nor reopen the argument.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TMainForm::FormShow() {
  // With the window manager's frame the window may reach past the screen: fit it as a whole.
  if (QScreen* screen = this->screen()) {
    // Fits the outer frame, then turns it back into inner geometry by adding the frame margins.
    // For example, if the outer left edge is 8 pixels left of the inner one, the fitted left edge
    // is moved 8 pixels right.
    const QRect available = screen->availableGeometry();
    const QRect outer = frameGeometry();
    if (!available.contains(outer)) {
      const QRect fitted = FitInside(outer, available);
      const QRect inner = geometry();
      setGeometry(fitted.adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                                  inner.right() - outer.right(), inner.bottom() - outer.bottom()));
    }
  }
  if (TSettingsDialog* s = objects_.SettingsDialog) {
    // The icon size changes only when the stored preferences yield a value.
    if (const std::optional<bool> large = FrameSettings::ReadPreferences(*s)) {
      if (*large) {
        setLargeIcons();
      } else {
        setSmallIcons();
      }
    }
  }
  // What a crashed session left is offered first; the file opens once the frame is on
  // screen, so a reader's message box shows above it.
  Recovery->OfferRestore();
  if (!arguments_.isEmpty()) {
    // By its full path, as every other file is named.
    QTimer::singleShot(0, this, [this] {
      OpenFile(QDir::cleanPath(QFileInfo(arguments_.first()).absoluteFilePath()));
    });
  }
}

// Window placement always; preferences only while a settings dialog is registered.
void TMainForm::WriteSettings() {
  FrameSettings::WritePlacement(this);
  if (const TSettingsDialog* s = objects_.SettingsDialog) FrameSettings::WritePreferences(*s);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Every document answers its save question first; one refusal keeps everything open.
  for (TStakForm* doc : Documents()) {
    if (!doc->FormCloseQuery()) {
      event->ignore();
      return;
    }
  }
  // Settings are written only after every document has agreed to close, and before any of them is
  // closed.
  WriteSettings();
  auto docs = Documents();
  for (auto it = docs.rbegin(); it != docs.rend(); ++it) (*it)->CloseAnswered();
  event->accept();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag carrying URLs is accepted; what is opened is decided on the drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  QStringList paths;
  // A URL that is not a local file gives an empty string here.
  for (const QUrl& url : event->mimeData()->urls()) paths << url.toLocalFile();
  event->acceptProposedAction();
  FilesDropped(paths);
}

void TMainForm::FilesDropped(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // Only the first dropped path is used, cut to kMaxDroppedPath characters; an empty one, as from
  // a non-local URL, opens nothing.
  const QString path = paths.first().left(kMaxDroppedPath);
  if (!path.isEmpty()) Guard([&] { OpenFile(path); });
}

void TMainForm::FileNew1Execute() {
  // Numbered after the child windows, skipping names that an open document already has.
  auto name = [](qsizetype number) {
    return QStringLiteral("unnamed") + QString::number(number) + QStringLiteral(".stak");
  };
  // The count includes both windows of each pair. With one document open (table and preview) the
  // first try is "unnamed3.stak"; if a document already has that name, "unnamed4.stak" is tried
  // next.
  qsizetype number = MdiArea->subWindowList().size() + 1;
  const auto docs = Documents();
  while (std::any_of(docs.begin(), docs.end(),
                     [&](const TStakForm* doc) { return doc->FileName() == name(number); })) {
    ++number;
  }
  OpenDocument(name(number));
}

void TMainForm::FileOpen1Execute() {
  auto choice =
      Prompts().OpenFile(this, Filter(interchange::FileDialog::Open), 1, QString(), DialogFolder());
  // A cancelled dialog yields no choice and opens nothing.
  if (choice) OpenFile(choice->path);
}

QString TMainForm::DialogFolder() const {
  // The folder of the document worked on; a new one has no folder of its own yet.
  const TStakForm* doc = GetActiveDocument();
  if (!doc) return {};
  const QFileInfo info(doc->FileName());
  // A relative name, as a new document has, or a folder that no longer exists leaves the dialog's
  // folder to its default.
  return info.isAbsolute() && info.dir().exists() ? info.absolutePath() : QString();
}

void TMainForm::FileImport1Execute() {
  const auto choices = interchange::DialogChoices(interchange::FileDialog::Import);
  // Assumes at least one import choice with at least one extension; the dialog's default extension
  // is that extension without its first character.
  const QString firstExtension = Text(choices.front().format->extensions.front());
  auto choice = Prompts().OpenFile(this, Filter(interchange::FileDialog::Import), 1,
                                   firstExtension.mid(1), DialogFolder());
  if (!choice) return;
  // Only a name that one of the listed formats takes is opened.
  const interchange::Format* format = interchange::ChooseReader(choice->path.toStdString());
  for (const auto& c : choices) {
    if (c.format == format) {
      OpenFile(choice->path);
      return;
    }
  }
}

void TMainForm::FileSave1Execute() {
  TStakForm* doc = GetActiveDocument();
  // The recent list takes the name only after a successful save, so a Save As records the new
  // name.
  if (doc && doc->SaveStakFile()) {
    recentFiles.Add(doc->FileName());
    UpdateRecentFilesMenu();
  }
}

void TMainForm::FileSaveAs1Execute() {
  TStakForm* doc = GetActiveDocument();
  if (doc && doc->SaveStakFileAs()) {
    recentFiles.Add(doc->FileName());
    UpdateRecentFilesMenu();
  }
}

void TMainForm::FileExport1Execute() {
  if (MdiArea->subWindowList().isEmpty()) return;
  TStakForm* doc = GetActiveDocument();
  if (!doc) return;
  const QString preset = QString::fromStdString(
      interchange::ExportProposal(doc->document.FileName(), doc->document.ImportSource()));
  // ExportFilterIndex preselects the filter chosen last time and is updated below after each
  // successful choice.
  auto choice = Prompts().SaveFile(this, Filter(interchange::FileDialog::Export), ExportFilterIndex,
                                   preset, QString(), QStringLiteral("Export"));
  if (!choice) return;
  // A typed extension chooses the format; the filter only fills in a missing one.
  const interchange::ExportChoice target =
      interchange::ChooseExport(choice->path.toStdString(), choice->filterIndex);
  // An error from ChooseExport is shown and nothing is written.
  if (!target.error.empty()) {
    Prompts().Error(this, QString::fromStdString(target.error));
    return;
  }
  ExportFilterIndex = target.entry;
  const auto choices = interchange::DialogChoices(interchange::FileDialog::Export);
  // target.entry counts from 1, while the choices vector counts from 0.
  const interchange::DialogChoice& entry = choices[static_cast<size_t>(target.entry - 1)];
  // The export may give the file its extension after the dialog checked the typed name, so
  // the name it really writes is asked about here. A project's geometry is lost for good when
  // an export replaces it: that question says so plainly, with No first.
  const QString written = QString::fromStdString(target.path);
  const interchange::ExportQuestion question =
      interchange::QuestionBeforeExport(target.path, choice->path.toStdString());
  const QString ask = QString::fromStdString(question.text);
  using Kind = interchange::ExportQuestion::Kind;
  // A geometry warning asks Yes/No, and a plain replace asks Yes/No/Cancel; any answer but Yes
  // stops. Other question kinds export without asking.
  if (question.kind == Kind::Geometry && Prompts().YesNo(this, ask) != Answer::Yes) return;
  if (question.kind == Kind::Replace && Prompts().YesNoCancel(this, ask) != Answer::Yes) return;
  doc->Export(*entry.format, entry.variant, written);
}

// The chosen design file is read, the front document's stack-up is applied to its text, and a
// report of the changes is built.
void TMainForm::FileApplyToDesign1Execute() {
  TStakForm* doc = GetActiveDocument();
  if (!doc) return;
  auto choice =
      Prompts().OpenFile(this, QStringLiteral("KiCad board or Sonnet project|*.kicad_pcb;*.son"), 1,
                         QString(), DialogFolder());
  if (!choice) return;
  const std::string path = choice->path.toStdString();
  const QString name = QFileInfo(choice->path).fileName();
  try {
    const std::string text = model::ReadFileBytes(path);
    const interchange::ApplyOutcome outcome =
        interchange::ApplyToDesign(doc->document.Stak(), text, path);
    QString report;
    for (const std::string& line : interchange::ApplyReportLines(outcome.report)) {
      report += QString::fromStdString(line) + QLatin1Char('\n');
    }
    // Identical text means there is nothing to do: the report is shown and the file is left
    // untouched.
    if (outcome.text == text) {
      Prompts().Information(this, name +
                                      QStringLiteral(" already holds this stack-up: nothing "
                                                     "was written.\n\n") +
                                      report);
      return;
    }
    // Nothing is written before the user has seen every change.
    if (Prompts().YesNo(this, QStringLiteral("Apply the stack-up to ") + name +
                                  QStringLiteral("? The original is kept as ") + name +
                                  QStringLiteral(".bak.\n\n") + report) != Answer::Yes) {
      return;
    }
    interchange::WriteAppliedDesign(path, text, outcome.text, std::string(), true);
    statusBar()->showMessage(QStringLiteral("Applied the stack-up to ") + name);
  } catch (const std::exception& e) {
    Prompts().Error(this, QString::fromStdString(e.what()));
  }
}

void TMainForm::FileExportPicture1Execute() {
  TStakForm* doc = GetActiveDocument();
  // The picture comes from the document's linked preview; a table without one does nothing.
  if (doc && doc->PreviewForm) doc->PreviewForm->ExportPictureExecute();
}

void TMainForm::FileClose1Execute() {
  if (MdiArea->subWindowList().isEmpty()) return;
  // Closes the front table through close(), so its own close handling runs.
  if (TStakForm* doc = GetActiveDocument()) doc->close();
}

void TMainForm::EditUndo1Execute() {
  // Undo and Redo act on whichever document is in front, a preview in front included.
  if (TStakForm* doc = GetActiveDocument()) doc->Undo1Execute();
}

void TMainForm::EditRedo1Execute() {
  if (TStakForm* doc = GetActiveDocument()) doc->Redo1Execute();
}

void TMainForm::acPreferencesExecute() {
  TSettingsDialog* s = objects_.SettingsDialog;
  if (!s) return;
  const bool large = s->LargeIcons;
  // Nothing changes unless the dialog is accepted.
  if (Prompts().ExecDialog(s) != QDialog::Accepted) return;
  // The icon size is reapplied only when it changed; the display settings are reapplied on every
  // accept.
  if (s->LargeIcons != large) {
    if (s->LargeIcons) {
      setLargeIcons();
    } else {
      setSmallIcons();
    }
  }
  ApplyDisplaySettings();
}

void TMainForm::acFixedHeightExecute() {
  // The mode is stored in the settings, so every preview redraws with it, not only the front one.
  if (objects_.SettingsDialog) objects_.SettingsDialog->DisplayMode = drawing::kFixedMode;
  ApplyDisplaySettings();
}

void TMainForm::acProportionalViewExecute() {
  if (objects_.SettingsDialog)
    objects_.SettingsDialog->DisplayMode = drawing::kSemiProportionalMode;
  ApplyDisplaySettings();
}

void TMainForm::HelpGuide1Execute() {
  // Created on first use and reused afterwards.
  if (!GuideWindow) GuideWindow = new TGuideWindow(this);
  GuideWindow->show();
  GuideWindow->raise();
  GuideWindow->activateWindow();
}

void TMainForm::SetProjectPage(const QString& url) {
  projectPage_ = url;
  UpdateCheck->setVisible(!url.isEmpty());
}

void TMainForm::OpenProjectPage() {
  // An empty page makes this do nothing.
  if (projectPage_.isEmpty()) return;
  if (!Prompts().OpenExternal(QUrl(projectPage_))) {
    Prompts().Error(this, QStringLiteral("No program of the desktop could open ") + projectPage_ +
                              QStringLiteral(".\nOpen it in a web browser."));
  }
}

void TMainForm::HelpShortcuts1Execute() {
  if (!ShortcutsDialog) ShortcutsDialog = new TShortcutsDialog(this);
  // The frame's own actions, found as its children.
  QList<QAction*> actions = findChildren<QAction*>();
  // The tables' keys are listed also before a document is open.
  QWidget rows;
  // A throwaway StakActions on the local widget supplies the table actions. They die with rows
  // when this function returns, so ShowActions reads them while they still exist.
  if (Documents().isEmpty()) {
    StakActions table(&rows);
    actions += rows.findChildren<QAction*>();
    ShortcutsDialog->ShowActions(actions);
    // The toolbars belong to no widget until a document shows them.
    for (QToolBar* bar : {table.ActionToolBar1, table.ActionToolBar2, table.ActionToolBar3}) {
      // Without this the toolbars, which have no parent, would never be freed.
      delete bar;
    }
  } else {
    ShortcutsDialog->ShowActions(actions);
  }
  ShortcutsDialog->show();
  ShortcutsDialog->raise();
}

void TMainForm::HelpAbout1Execute() {
  if (objects_.AboutBox) Prompts().ExecDialog(objects_.AboutBox);
}

// One window, created on first use. Qt::Window makes it top-level even though it has a parent, and
// a metal is selected only when one is named.
void TMainForm::ToolsLineCalculator1Execute(const QString& metal) {
  if (!LineCalculator) LineCalculator = new TLineCalculatorWindow(this);
  LineCalculator->setWindowFlag(Qt::Window);
  LineCalculator->SetDocument(GetActiveDocument());
  if (!metal.isEmpty()) LineCalculator->SelectMetal(metal);
  LineCalculator->show();
  LineCalculator->raise();
}

// Pairs each Edit-menu proxy with a pointer to the matching QAction* member of TStakForm, so a
// single list serves both the forwarding and the enabling.
std::vector<std::pair<QAction*, QAction * TStakForm::*>> TMainForm::RowCommands() const {
  return {{EditProperties1, &TStakForm::Edit1},
          {EditAddAbove1, &TStakForm::AddDielectricAbove1},
          {EditAddBelow1, &TStakForm::AddDielectricBelow1},
          {EditAdd1, &TStakForm::Add1},
          {EditClone1, &TStakForm::AddClone},
          {EditDelete1, &TStakForm::Delete1},
          {EditSplit1, &TStakForm::Split1},
          {EditMerge1, &TStakForm::Merge1},
          {EditMoveUp1, &TStakForm::MoveUp1},
          {EditMoveDown1, &TStakForm::MoveDown1}};
}

// Every proxy is disabled when no document is in front.
void TMainForm::UpdateEditMenu() {
  TStakForm* doc = GetActiveDocument();
  if (doc) doc->UpdateActions();
  for (const auto& [proxy, command] : RowCommands()) {
    const QAction* own = doc ? doc->*command : nullptr;
    proxy->setEnabled(own && own->isEnabled());
    // The keys are the document's, shown in the menu's key column after a tab.
    QString caption = proxy->text().section(QLatin1Char('\t'), 0, 0);
    if (own && !own->shortcut().isEmpty()) {
      caption += QLatin1Char('\t') + own->shortcut().toString(QKeySequence::NativeText);
    }
    // The text is set only when it differs, to avoid needless change notifications.
    if (proxy->text() != caption) proxy->setText(caption);
  }
}

// This runs on every activation and document signal, so each setter is called only when its value
// actually changes. Children include previews.
void TMainForm::UpdateActions() {
  const bool children = !MdiArea->subWindowList().isEmpty();
  if (ToolsLineCalculator1->isEnabled() != children) ToolsLineCalculator1->setEnabled(children);
  // The calculator follows the document in front; with none open it keeps what it had.
  if (LineCalculator && LineCalculator->isVisible() && children) {
    LineCalculator->SetDocument(GetActiveDocument());
  }
  for (QAction* a :
       {FileSave1, FileSaveAs1, FileClose1, FileExport1, FileExportPicture1, FileApplyToDesign1,
        WindowCascade2, WindowTileHorizontal2, WindowTileVertical2}) {
    if (a->isEnabled() != children) a->setEnabled(children);
  }
  // Close Window needs a window actually active, which is stricter than the other commands, for
  // which any child is enough.
  const bool active = MdiArea->activeSubWindow() != nullptr;
  if (WindowClose1->isEnabled() != active) WindowClose1->setEnabled(active);
  // Every document refreshes its own actions, not only the front one.
  for (TStakForm* doc : Documents()) doc->UpdateActions();
  const TStakForm* doc = children ? GetActiveDocument() : nullptr;
  const QString undo = doc ? QString::fromStdString(doc->document.UndoName()) : QString();
  const QString redo = doc ? QString::fromStdString(doc->document.RedoName()) : QString();
  // For example, an undo name of "Delete layer" gives "&Undo Delete layer"; an empty name gives
  // "&Undo" and disables the action.
  const QString undoText =
      undo.isEmpty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo ") + undo;
  const QString redoText =
      redo.isEmpty() ? QStringLiteral("&Redo") : QStringLiteral("&Redo ") + redo;
  if (EditUndo1->text() != undoText) EditUndo1->setText(undoText);
  if (EditRedo1->text() != redoText) EditRedo1->setText(redoText);
  if (EditUndo1->isEnabled() != !undo.isEmpty()) EditUndo1->setEnabled(!undo.isEmpty());
  if (EditRedo1->isEnabled() != !redo.isEmpty()) EditRedo1->setEnabled(!redo.isEmpty());
  // With no children the panel is given null.
  ProblemsPanel->ShowDocument(children ? GetActiveDocument() : nullptr);
  if (ProblemCount->text() != ProblemsPanel->CountText()) {
    ProblemCount->setText(ProblemsPanel->CountText());
  }
  UpdateTitle();
}

QString TMainForm::FrameTitle() const {
  // The frame names itself before its document area exists.
  const TStakForm* doc =
      !MdiArea || MdiArea->subWindowList().isEmpty() ? nullptr : GetActiveDocument();
  if (!doc) return QStringLiteral("Stakwise");
  // Only the file name without its folder, followed by the program name.
  return QFileInfo(doc->FileName()).fileName() + QStringLiteral(" — Stakwise");
}

void TMainForm::UpdateTitle() {
  const QString title = FrameTitle();
  // The title is set only when it differs from the current one.
  if (windowTitle() != title) setWindowTitle(title);
}

}  // namespace ui
