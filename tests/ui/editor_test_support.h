// The editor as the program starts it (frame and the seven dialogs), with scripted prompts and
// a private settings store per test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "model/document.h"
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

namespace editor_test {

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    // Recovery files of each test's sessions go to a data folder of its own.
    ASSERT_TRUE(data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    ui::SetPrompts(&prompts);
  }

  // Creates the frame and the dialogs in the program's order; shows the frame when asked.
  void Start(const QStringList& arguments = {}, bool show = true) {
    frame = std::make_unique<ui::TMainForm>(arguments);
    ui::AppObjects& app = frame->Objects();
    app.SettingsDialog = new ui::TSettingsDialog(frame.get());
    app.AboutBox = new ui::TAboutBox(frame.get());
    app.AboutBox->setUpdateAction(frame->UpdateCheck);
    app.SplitForm = new ui::TSplitForm(frame.get());
    app.MetalDialog = new ui::TMetalDialog(frame.get());
    app.ViaDialog = new ui::TViaDialog(frame.get());
    app.DielectricDialog = new ui::TDielectricDialog(frame.get());
    app.ViaCalculator = new ui::TViaCalculator(frame.get());
    app.ViaDialog->SetCalculator(app.ViaCalculator);
    if (show) {
      frame->show();
      QApplication::processEvents();
    }
  }

  void TearDown() override {
    if (frame) {
      // Nothing may ask any more: documents close without their question.
      for (auto* doc : frame->Documents()) doc->document.MarkSaved();
      frame->close();
      frame.reset();
    }
    ui::SetPrompts(nullptr);
  }

  QSettings Store() const {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Veltrano", "stakfile");
  }

  QTemporaryDir config;
  QTemporaryDir data;
  QTemporaryDir files;
  ui::ScriptedPrompts prompts;
  std::unique_ptr<ui::TMainForm> frame;
};

// Answers a dialog with OK as it stands, as a click on its OK button does.
inline int Accept(QDialog* dialog) {
  if (auto* d = dynamic_cast<ui::TDielectricDialog*>(dialog)) d->btnOKClick();
  if (auto* m = dynamic_cast<ui::TMetalDialog*>(dialog)) m->btnOKClick();
  if (auto* v = dynamic_cast<ui::TViaDialog*>(dialog)) v->btnOKClick();
  if (auto* s = dynamic_cast<ui::TSplitForm*>(dialog)) s->accept();
  return dialog->result();
}

// Answers a dialog with Cancel.
inline int Cancel(QDialog* dialog) {
  dialog->reject();
  return dialog->result();
}

// Changes the document through one model operation, as a command does, and shows it.
inline void ChangeDocument(ui::TStakForm* doc, const model::EditOperation& operation) {
  doc->document.Apply("Test change", operation);
  doc->RefreshAll();
}

// Reads native lines into the document as one change.
inline void AddLines(ui::TStakForm* doc, std::initializer_list<std::string_view> lines) {
  ChangeDocument(doc, [&lines](model::Tstak& s) {
    for (std::string_view line : lines) s.ParseStakString(line);
    return model::EditResult{true, {}, {}};
  });
}

}  // namespace editor_test
