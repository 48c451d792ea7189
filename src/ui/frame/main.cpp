// The editor's start: the frame and the seven dialogs that live for the whole program.
#include <QApplication>

#include "ui/dialogs/dielectric_dialog.h"
#include "ui/dialogs/metal_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/split_form.h"
#include "ui/dialogs/via_dialog.h"
#include "ui/frame/app_objects.h"
#include "ui/frame/main_form.h"
#include "ui/frame/screenshot_hooks.h"
#include "ui/help/about_box.h"
#include "ui/tools/via_calculator.h"

// Creates the application and the main frame from the command-line arguments, with the program
// path removed. It then builds the six dialogs and the via calculator as locals parented to the
// frame, and stores each one's address in the frame's shared AppObjects, where documents look them
// up. The via dialog is handed the calculator, and the about box is handed the frame's UpdateCheck
// action. When the event loop returns, the AppObjects are cleared while every dialog still exists,
// so the stored addresses never refer to destroyed locals during teardown.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::SetApplicationIdentity();

  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();

  ui::TMainForm frame(arguments);
  ui::AppObjects& objects = frame.Objects();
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
  via.SetCalculator(&calculator);

  frame.show();
  ui::ArmScreenshotHooks(frame);
  const int status = app.exec();
  objects = {};
  return status;
}
