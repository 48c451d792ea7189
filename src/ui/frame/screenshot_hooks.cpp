/*
 * Reads three environment variables and schedules what they name with single-shot timers on the
 * frame: a dialog, an edit, extra files or a menu state. The timers run once the event loop is
 * going and the frame is up. The dialog or edit runs at 500 ms and the files and action at 700 ms.
 * The recent-files submenu opens a further 300 ms after the File menu is made active. Each timer's
 * context object cancels it if that object is destroyed first.
 */
#include "ui/frame/screenshot_hooks.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolTip>
#include <utility>

#include "ui/dialogs/dielectric_dialog.h"
#include "ui/dialogs/metal_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/split_form.h"
#include "ui/dialogs/via_dialog.h"
#include "ui/document/preview_form.h"
#include "ui/document/stak_form.h"
#include "ui/frame/app_objects.h"
#include "ui/frame/main_form.h"
#include "ui/help/about_box.h"
#include "ui/tools/via_calculator.h"

namespace ui {

namespace {

// More documents opened after the first and one view of the frame's habits.
//   STAKWISE_SHOW_FILES   further files, separated like PATH
//   STAKWISE_SHOW_ACTION  tile (Tile Vertically), maximize (the active cross-section), tooltip
//                         (over the first drawn metal), recent or window (that menu opened)
void ShowFilesAndAction(TMainForm& frame) {
  const QString files = qEnvironmentVariable("STAKWISE_SHOW_FILES");
  // QDir::listSeparator() is ';' on Windows and ':' elsewhere; empty parts are skipped.
  for (const QString& file : files.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
    frame.OpenFile(file);
  }
  const QString action = qEnvironmentVariable("STAKWISE_SHOW_ACTION");
  // Takes whichever document is active once the extra files are open.
  TStakForm* doc = frame.GetActiveDocument();
  TPreviewForm* preview = doc ? doc->PreviewForm : nullptr;
  // An unknown action does nothing, and so do "maximize" and "tooltip" without a document.
  if (action == QLatin1String("tile")) {
    frame.WindowTileVertical2->trigger();
  } else if (action == QLatin1String("maximize") && preview) {
    preview->showMaximized();
  } else if (action == QLatin1String("tooltip") && preview) {
    frame.MdiArea->setActiveSubWindow(preview);
    for (const auto& item : preview->scene().aDrawingList) {
      // Only drawn items whose object is a metal count, and the first one gets the tooltip.
      if (!std::holds_alternative<const model::TMetal*>(item.theObject)) continue;
      // A point 20 pixels inside the item's right edge, at its vertical middle: xmax 400, ymin 100
      // and ymax 140 give (380, 120) in Drawing's coordinates.
      const QPoint at(item.xmax - 20, (item.ymin + item.ymax) / 2);
      QToolTip::showText(preview->Drawing->mapToGlobal(at), preview->ToolTipAt(at.x(), at.y()),
                         preview->Drawing);
      break;
    }
  } else if (action == QLatin1String("recent") || action == QLatin1String("window")) {
    QMenu* menu = action == QLatin1String("recent") ? frame.FileMenu : frame.WindowMenu;
    // Making the menu's title action active on the menu bar opens that menu.
    frame.menuBar()->setActiveAction(menu->menuAction());
    if (action == QLatin1String("recent")) {
      // The delay lets the File menu show before its recent submenu pops up at the top right of
      // that submenu's row.
      QTimer::singleShot(300, &frame, [&frame] {
        frame.FileMenu->setActiveAction(frame.RecentFilesMenu->menuAction());
        frame.RecentFilesMenu->popup(frame.FileMenu->mapToGlobal(
            frame.FileMenu->actionGeometry(frame.RecentFilesMenu->menuAction()).topRight()));
      });
    }
  }
}

// STAKWISE_SHOW_DIALOG: one dialog shown beside the frame; the property dialogs show the
// first entry of the open document.
void ShowDialog(TMainForm& frame, const QString& name) {
  AppObjects& app = frame.Objects();
  // Maps each name to a dialog of the frame. Null dialog pointers are skipped, and an unknown name
  // shows nothing.
  const std::pair<const char*, QDialog*> dialogs[] = {
      {"settings", app.SettingsDialog}, {"about", app.AboutBox},
      {"split", app.SplitForm},         {"metal", app.MetalDialog},
      {"via", app.ViaDialog},           {"dielectric", app.DielectricDialog},
      {"calculator", app.ViaCalculator}};
  for (const auto& [key, shown] : dialogs) {
    if (name != QLatin1String(key) || !shown) continue;
    // The dialog is the timer's context, so the timer is dropped if the dialog goes first. app is
    // the frame's own member and lives as long as the frame.
    QTimer::singleShot(500, shown, [&frame, &app, shown] {
      if (TStakForm* doc = frame.GetActiveDocument()) {
        const model::Tstak& stak = doc->Stak();
        // Each property dialog is filled from the first entry of its kind, and only when that
        // entry exists; otherwise it shows as it is.
        if (shown == app.MetalDialog && stak.GetMetal(0)) {
          app.MetalDialog->initValues(*stak.GetMetal(0), stak);
        }
        if (shown == app.ViaDialog && stak.GetVia(0)) {
          app.ViaDialog->initValues(*stak.GetVia(0), stak);
        }
        if (shown == app.DielectricDialog && stak.GetDielectric(0)) {
          app.DielectricDialog->initFromDielectric(*stak.GetDielectric(0));
        }
      }
      shown->show();
    });
  }
}

// "edit" types a thickness into the first dielectric's cell and opens the Edit menu; "undo"
// does the same edit and undoes it again.
void ShowEdit(TMainForm& frame, const QString& name) {
  QTimer::singleShot(500, &frame, [&frame, name] {
    TStakForm* doc = frame.GetActiveDocument();
    if (!doc || !doc->Stak().GetDielectric(0)) return;
    // Doubles the first dielectric's thickness (0.1 becomes "0.2") and sends it through the same
    // path a cell edit takes, so it is recorded for undo.
    doc->CellEdited(model::EntryKind::Dielectric, 1, 1,
                    QString::number(doc->Stak().GetDielectric(0)->thickness * 2));
    if (name == QLatin1String("undo")) {
      doc->Undo1Execute();
      return;
    }
    // Updating the actions first lets the Edit menu open with its commands already enabled or
    // disabled to match the edit.
    frame.UpdateActions();
    for (QAction* menu : frame.menuBar()->actions()) {
      // The menu is found by its title text "&Edit"; under another title, nothing is opened.
      if (menu->text() != QLatin1String("&Edit") || !menu->menu()) continue;
      frame.menuBar()->setActiveAction(menu);
    }
  });
}

}  // namespace

void ArmScreenshotHooks(TMainForm& shown) {
  TMainForm* frame = &shown;
  const QString dialog = qEnvironmentVariable("STAKWISE_SHOW_DIALOG");
  // "edit", "undo" and "line" have their own handling; any other nonempty name goes to the dialog
  // table.
  if (dialog == QLatin1String("edit") || dialog == QLatin1String("undo")) {
    ShowEdit(*frame, dialog);
  } else if (dialog == QLatin1String("line")) {
    QTimer::singleShot(500, frame, [frame] { frame->ToolsLineCalculator1Execute(); });
  } else if (!dialog.isEmpty()) {
    ShowDialog(*frame, dialog);
  }
  // Files and action are armed only when either variable is set, so a plain start is left alone.
  if (!qEnvironmentVariableIsEmpty("STAKWISE_SHOW_FILES") ||
      !qEnvironmentVariableIsEmpty("STAKWISE_SHOW_ACTION")) {
    QTimer::singleShot(700, frame, [frame] { ShowFilesAndAction(*frame); });
  }
}

}  // namespace ui
