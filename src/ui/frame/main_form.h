// The frame: the multi-document area with a document window and a cross-section window per
// open stack-up, the file commands, preferences, window arrangement and help.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "ui/frame/app_objects.h"
#include "ui/frame/frame_menus.h"
#include "ui/frame/recent_files.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace ui {

class TStakForm;
class TPreviewForm;
class TProblemsPanel;
class TGuideWindow;
class TShortcutsDialog;
class RecoveryFiles;
class TLineCalculatorWindow;

class TMainForm : public QMainWindow, public FrameMenus {
  Q_OBJECT

 public:
  // `arguments` is the command line without the program name.
  explicit TMainForm(const QStringList& arguments = {}, QWidget* parent = nullptr);
  // The dialogs that live as long as the frame, handed to every window it makes.
  AppObjects& Objects() { return objects_; }
  // The documents die with the frame: none may call back into it half destroyed.
  ~TMainForm() override;

  QMdiArea* MdiArea = nullptr;
  // The active document's load notes and check findings, under the document windows; its
  // count ("2 errors, 1 warning") stays in the status bar.
  TProblemsPanel* ProblemsPanel;
  // Made when first asked for, then kept: the guide keeps its place between showings.
  TGuideWindow* GuideWindow = nullptr;
  TShortcutsDialog* ShortcutsDialog = nullptr;
  QLabel* ProblemCount;

  // Made when first opened; follows the active document from then on.
  TLineCalculatorWindow* LineCalculator = nullptr;

  RecentFiles recentFiles;
  // Changed documents written every minute, offered back after a crash.
  RecoveryFiles* Recovery;

  // The export dialog keeps its last filter entry from one export to the next.
  int ExportFilterIndex = 1;

  // Creates a document window and its cross-section window and loads the file into them.
  TStakForm* OpenDocument(const QString& aFilename);
  // Opens a file chosen by the user; a file that is already open only activates its window.
  TStakForm* OpenFile(const QString& path);
  // The open document of that file, if any.
  TStakForm* FindDocument(const QString& path) const;
  // Brings the document window to the front and makes it the active child.
  void ActivateDocument(TStakForm* doc);
  TStakForm* GetActiveDocument() const;
  // Where the Open and Import dialogs start: the active document's folder, or empty.
  QString DialogFolder() const;
  QList<TStakForm*> Documents() const;
  QList<TPreviewForm*> Previews() const;
  void ApplyDisplaySettings();
  void setLargeIcons();
  void setSmallIcons();
  // Reads the stored preferences and opens the command-line file (done when first shown).
  void FormShow();
  // Opens the first of the dropped files.
  void FilesDropped(const QStringList& paths);

  void FileNew1Execute();
  void FileOpen1Execute();
  void FileImport1Execute();
  void FileSave1Execute();
  void FileSaveAs1Execute();
  void FileExport1Execute();
  void FileExportPicture1Execute();
  void FileApplyToDesign1Execute();
  void FileClose1Execute();
  void EditUndo1Execute();
  void EditRedo1Execute();
  void acPreferencesExecute();
  void acFixedHeightExecute();
  void acProportionalViewExecute();
  void HelpAbout1Execute();
  void HelpGuide1Execute();
  void HelpShortcuts1Execute();
  // The page Check for Update opens (a setting of the build); empty leaves the command out.
  void SetProjectPage(const QString& url);
  void OpenProjectPage();
  // Opens the line calculator on the active document (on `metal` when given).
  void ToolsLineCalculator1Execute(const QString& metal = QString());
  // Opens a file of the recent list; a file that is gone leaves the list with a message.
  void OpenRecentFile(const QString& path);
  // Rebuild the two menus that list files and documents (before they are shown).
  void UpdateRecentFilesMenu();
  void UpdateWindowMenu();
  // The Edit menu's row commands follow the active document's (enabled, keys).
  void UpdateEditMenu();
  // Enabling rules, run whenever the interface is idle.
  void UpdateActions();
  // "file.stak — Stakwise" for the document in front, maximized or not; "Stakwise" alone.
  QString FrameTitle() const;
  void UpdateTitle();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  AppObjects objects_;
  template <typename F>
  void Guard(F&& command);
  QMdiSubWindow* ActiveChild() const;
  void WriteSettings();
  // Each Edit menu row command and the document action it runs.
  std::vector<std::pair<QAction*, QAction * TStakForm::*>> RowCommands() const;

  QStringList arguments_;
  bool shown_ = false;
  QString projectPage_;
};

}  // namespace ui
