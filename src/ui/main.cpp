// The editor's start: the frame and the seven dialogs that live for the whole program.
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolTip>

#include "ui/about_box.h"
#include "ui/app_objects.h"
#include "ui/dielectric_dialog.h"
#include "ui/icons.h"
#include "ui/main_form.h"
#include "ui/metal_dialog.h"
#include "ui/preview_form.h"
#include "ui/settings_dialog.h"
#include "ui/split_form.h"
#include "ui/stak_form.h"
#include "ui/via_calculator.h"
#include "ui/via_dialog.h"

namespace {

// For screenshots: more documents opened after the first and one view of the frame's habits.
//   STAKWISE_SHOW_FILES   further files, separated like PATH
//   STAKWISE_SHOW_ACTION  tile (Tile Vertically), maximize (the active cross-section), tooltip
//                         (over the first drawn metal), recent or window (that menu opened)
void ShowForScreenshot(ui::TMainForm& frame) {
  const QString files = qEnvironmentVariable("STAKWISE_SHOW_FILES");
  for (const QString& file : files.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
    frame.OpenFile(file);
  }
  const QString action = qEnvironmentVariable("STAKWISE_SHOW_ACTION");
  ui::TStakForm* doc = frame.GetActiveDocument();
  ui::TPreviewForm* preview = doc ? doc->PreviewForm : nullptr;
  if (action == QLatin1String("tile")) {
    frame.WindowTileVertical2->trigger();
  } else if (action == QLatin1String("maximize") && preview) {
    preview->showMaximized();
  } else if (action == QLatin1String("tooltip") && preview) {
    frame.MdiArea->setActiveSubWindow(preview);
    for (const auto& item : preview->scene().aDrawingList) {
      if (!std::holds_alternative<const model::TMetal*>(item.theObject)) continue;
      const QPoint at(item.xmax - 20, (item.ymin + item.ymax) / 2);
      QToolTip::showText(preview->Drawing->mapToGlobal(at), preview->ToolTipAt(at.x(), at.y()),
                         preview->Drawing);
      break;
    }
  } else if (action == QLatin1String("recent") || action == QLatin1String("window")) {
    QMenu* menu = action == QLatin1String("recent") ? frame.FileMenu : frame.WindowMenu;
    frame.menuBar()->setActiveAction(menu->menuAction());
    if (action == QLatin1String("recent")) {
      QTimer::singleShot(300, &frame, [&frame] {
        frame.FileMenu->setActiveAction(frame.RecentFilesMenu->menuAction());
        frame.RecentFilesMenu->popup(frame.FileMenu->mapToGlobal(
            frame.FileMenu->actionGeometry(frame.RecentFilesMenu->menuAction()).topRight()));
      });
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Stakwise"));
  QApplication::setApplicationDisplayName(QStringLiteral("Stakwise"));
  QApplication::setWindowIcon(ui::AppIcon());
  // Number texts use a point whatever the user's locale.
  QLocale::setDefault(QLocale::c());

  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();

  ui::AppObjects& objects = ui::App();
  ui::TMainForm frame(arguments);
  objects.MainForm = &frame;
  ui::TSettingsDialog settings(&frame);
  objects.SettingsDialog = &settings;
  ui::TAboutBox about(&frame);
  about.setUpdateAction(frame.UpdateCheck);
  objects.AboutBox = &about;
  ui::TSplitForm split(&frame);
  objects.SplitForm = &split;
  ui::TMetalDialog metal(&frame);
  objects.MetalDialog = &metal;
  ui::TViaDialog via(&frame);
  objects.ViaDialog = &via;
  ui::TDielectricDialog dielectric(&frame);
  objects.DielectricDialog = &dielectric;
  ui::TViaCalculator calculator(&frame);
  objects.ViaCalculator = &calculator;

  frame.show();
  // For screenshots: one dialog shown beside the frame, without blocking.
  const QString dialog = qEnvironmentVariable("STAKWISE_SHOW_DIALOG");
  const std::pair<const char*, QDialog*> dialogs[] = {
      {"settings", &settings},    {"about", &about}, {"split", &split},
      {"metal", &metal},          {"via", &via},     {"dielectric", &dielectric},
      {"calculator", &calculator}};
  for (const auto& [name, shown] : dialogs) {
    if (dialog != QLatin1String(name)) continue;
    QTimer::singleShot(500, shown, [&, shown] {
      // Property dialogs show the first entry of the open document.
      if (ui::TStakForm* doc = frame.GetActiveDocument()) {
        const model::Tstak& stak = doc->aStak;
        if (shown == &metal && stak.GetMetal(0)) metal.initValues(*stak.GetMetal(0), stak);
        if (shown == &via && stak.GetVia(0)) via.initValues(*stak.GetVia(0), stak);
        if (shown == &dielectric && stak.GetDielectric(0)) {
          dielectric.initFromDielectric(*stak.GetDielectric(0));
        }
      }
      shown->show();
    });
  }
  // For screenshots of undo: "edit" types a thickness into the first dielectric's cell and
  // opens the Edit menu; "undo" does the same edit and undoes it again.
  if (dialog == QLatin1String("edit") || dialog == QLatin1String("undo")) {
    QTimer::singleShot(500, &frame, [&frame, dialog] {
      ui::TStakForm* doc = frame.GetActiveDocument();
      if (!doc || !doc->aStak.GetDielectric(0)) return;
      doc->CellEdited(model::EntryKind::Dielectric, 1, 1,
                      QString::number(doc->aStak.GetDielectric(0)->thickness * 2));
      if (dialog == QLatin1String("undo")) {
        doc->Undo1Execute();
        return;
      }
      frame.UpdateActions();
      for (QAction* menu : frame.menuBar()->actions()) {
        if (menu->text() != QLatin1String("&Edit") || !menu->menu()) continue;
        frame.menuBar()->setActiveAction(menu);
      }
    });
  }
  if (!qEnvironmentVariableIsEmpty("STAKWISE_SHOW_FILES") ||
      !qEnvironmentVariableIsEmpty("STAKWISE_SHOW_ACTION")) {
    QTimer::singleShot(700, &frame, [&frame] { ShowForScreenshot(frame); });
  }
  const int status = app.exec();
  objects = {};
  return status;
}
