// The editor's frame and dialogs as the program starts them, with prompts that never block and
// settings kept in a private folder.
#pragma once

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "ui/dialogs/dielectric_dialog.h"
#include "ui/dialogs/metal_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/split_form.h"
#include "ui/dialogs/via_dialog.h"
#include "ui/document/stak_form.h"
#include "ui/frame/app_objects.h"
#include "ui/frame/main_form.h"
#include "ui/frame/user_prompts.h"
#include "ui/help/about_box.h"
#include "ui/tools/via_calculator.h"

namespace bench {

class EditorSession {
 public:
  EditorSession() {
    // The settings path is redirected before the frame exists, so every settings read and write
    // goes to config_ and not to the user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
    // Prompts are installed before the frame and cleared in the destructor only after the frame is
    // gone.
    ui::SetPrompts(&prompts_);
    frame_ = std::make_unique<ui::TMainForm>(QStringList());
    ui::AppObjects& app = frame_->Objects();
    app.SettingsDialog = new ui::TSettingsDialog(frame_.get());
    app.AboutBox = new ui::TAboutBox(frame_.get());
    app.AboutBox->setUpdateAction(frame_->UpdateCheck);
    app.SplitForm = new ui::TSplitForm(frame_.get());
    app.MetalDialog = new ui::TMetalDialog(frame_.get());
    app.ViaDialog = new ui::TViaDialog(frame_.get());
    app.DielectricDialog = new ui::TDielectricDialog(frame_.get());
    app.ViaCalculator = new ui::TViaCalculator(frame_.get());
    // The calculator is handed over only after both it and the via dialog exist.
    app.ViaDialog->SetCalculator(app.ViaCalculator);
    frame_->show();
    QApplication::processEvents();
  }
  ~EditorSession() {
    // Each open document is marked saved before close is called on the frame.
    for (auto* doc : frame_->Documents()) doc->document.MarkSaved();
    frame_->close();
    frame_.reset();
    ui::SetPrompts(nullptr);
  }
  ui::TMainForm& frame() { return *frame_; }

 private:
  // Declared first, so it is destroyed after frame_ and the settings folder outlives the frame.
  QTemporaryDir config_;
  ui::ScriptedPrompts prompts_;
  std::unique_ptr<ui::TMainForm> frame_;
};

}  // namespace bench
