/*
 * Drives the dielectric dialog through its fields and buttons, with scripted prompts so no box
 * appears. initFromDielectric fills the texts from a layer. Leaving the conductivity or
 * resistivity field with Tab converts its value into the other field. OK parses every field into
 * Edited(), or reports the first bad one through a message prompt and stores nothing. The dialog
 * keeps its conductivity/resistivity radio choice across initFromDielectric calls.
 */
#include "ui/dialogs/dielectric_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialog_test_support.h"
#include "model/stak.h"

namespace {

using dialog_test::Leave;

// Google Test builds a new fixture for each test, so the dialog and the default-constructed layer
// start fresh every time; the scripted prompts come from DialogTest.
class DielectricDialogTest : public dialog_test::DialogTest {
 protected:
  ui::TDielectricDialog dialog;
  model::TDielectric layer;
};

TEST_F(DielectricDialogTest, OpensWithConductivityAndResistivityPair) {
  struct Case {
    double sigma;
    const char* sigmaText;
    const char* rhoText;
  };
  // The pairs follow rho = 100 / sigma: 0.01 gives 10000 and 2E-5 gives 5000000. Sigma 0 shows an
  // INF resistivity, and the lossless 1e20 shows as INF with resistivity 0.
  for (const Case& c : {Case{0.01, "0.01", "10000"}, Case{0, "0", "INF"}, Case{1e20, "INF", "0"},
                        Case{2e-5, "2E-5", "5000000"}}) {
    layer.sigma = c.sigma;
    dialog.initFromDielectric(layer);
    EXPECT_EQ(dialog.sigma->text(), c.sigmaText);
    EXPECT_EQ(dialog.rho->text(), c.rhoText);
  }
  layer.name = "FR4";
  layer.thickness = 1.5e-5;
  layer.erel = 4.4;
  layer.tane = 0.02;
  layer.mrel = 1;
  layer.tanm = 0;
  dialog.initFromDielectric(layer);
  EXPECT_EQ(dialog.windowTitle(), "Dielectric Properties");
  EXPECT_EQ(dialog.materialname->text(), "FR4");
  EXPECT_EQ(dialog.thickness->text(), "1.5E-5");
  EXPECT_EQ(dialog.erel->text(), "4.4");
  EXPECT_EQ(dialog.tane->text(), "0.02");
  EXPECT_EQ(dialog.mrel->text(), "1");
  EXPECT_EQ(dialog.tanm->text(), "0");
}

TEST_F(DielectricDialogTest, LeavingOneConductivityFieldUpdatesTheOther) {
  dialog.initFromDielectric(layer);
  // Typed conductivities that are zero, negative or empty all give an INF resistivity; text that
  // does not parse shows "invalid" in the other field instead of raising a prompt.
  const std::pair<const char*, const char*> sigmaToRho[] = {
      {"inf", "0"}, {"0.5", "200"}, {"0", "INF"}, {"-3", "INF"}, {"abc", "invalid"}, {"", "INF"}};
  for (const auto& [typed, shown] : sigmaToRho) {
    dialog.sigma->setText(typed);
    Leave(dialog.sigma);
    EXPECT_EQ(dialog.rho->text(), shown) << typed;
  }
  const std::pair<const char*, const char*> rhoToSigma[] = {
      {"INF", "0"}, {"200", "0.5"}, {"0", "INF"}, {"x1", "invalid"}};
  for (const auto& [typed, shown] : rhoToSigma) {
    dialog.rho->setText(typed);
    Leave(dialog.rho);
    EXPECT_EQ(dialog.sigma->text(), shown) << typed;
  }
  // Another window taking the focus is no leaving of the field.
  dialog.rho->setText("4");
  // The field still holds "invalid" from the last rho case "x1", so an unchanged sigma proves that
  // no conversion ran for "4".
  QFocusEvent deactivate(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(dialog.rho, &deactivate);
  EXPECT_EQ(dialog.sigma->text(), "invalid");
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(DielectricDialogTest, OkStoresEveryFieldAndNameWithUnderscores) {
  dialog.initFromDielectric(layer);
  // Blanks and quotes in the name each become one underscore, so this text ends as
  // "Rogers_4003__C_".
  dialog.materialname->setText("Rogers 4003 \"C\"");
  dialog.thickness->setText("203");
  dialog.erel->setText("3.55");
  // An empty mrel reads as 0, and "inf" for sigma reads as 1e20, which the native text writes as
  // 1E20.
  dialog.mrel->setText("");
  dialog.tane->setText(".0027");
  dialog.tanm->setText("0");
  dialog.sigma->setText("inf");
  // With the conductivity button checked only sigma is parsed, so this resistivity text is
  // ignored.
  dialog.rho->setText("not read on OK");
  dialog.btnOK->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_EQ(dialog.Edited().name, "Rogers_4003__C_");
  EXPECT_DOUBLE_EQ(dialog.Edited().thickness, 203);
  EXPECT_DOUBLE_EQ(dialog.Edited().erel, 3.55);
  EXPECT_DOUBLE_EQ(dialog.Edited().mrel, 0);
  EXPECT_DOUBLE_EQ(dialog.Edited().tane, 0.0027);
  EXPECT_DOUBLE_EQ(dialog.Edited().sigma, 1e20);
  EXPECT_EQ(dialog.Edited().GetAsString(), "DIEL 203 3.55 0 0.0027 0 1E20 \"Rogers_4003__C_\"");
}

TEST_F(DielectricDialogTest, BadNumberReportsTheFirstInParseOrderAndStoresNothing) {
  layer.name = "core";
  layer.thickness = 10;
  dialog.initFromDielectric(layer);
  // Setting Rejected first shows that a failed OK does not accept the dialog.
  dialog.setResult(QDialog::Rejected);
  dialog.materialname->setText("changed");
  dialog.sigma->setText("abc");
  // Two fields are bad, but tanm is parsed before sigma, so only its error is shown. Edited()
  // keeps the old name and thickness.
  dialog.tanm->setText("1,5");
  dialog.btnOK->click();
  EXPECT_EQ(prompts.Texts("message"),
            QStringList{"Property error: magnetic loss tangent: Cannot convert \"1,5\""});
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.Edited().name, "core");
  EXPECT_DOUBLE_EQ(dialog.Edited().thickness, 10);

  dialog.tanm->setText("0");
  dialog.btnOK->click();
  EXPECT_EQ(prompts.Texts("message").last(),
            "Property error: conductivity: Cannot convert \"abc\"");
  EXPECT_EQ(dialog.Edited().name, "core");

  dialog.sigma->setText("0");
  // Once every number parses, the range check on thickness rejects -5.
  dialog.thickness->setText("-5");
  dialog.btnOK->click();
  EXPECT_EQ(prompts.Texts("message").last(), "Property error: a thickness cannot be below 0 (-5)");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_DOUBLE_EQ(dialog.Edited().thickness, 10);
}

TEST_F(DielectricDialogTest, CancelWritesNothing) {
  layer.name = "core";
  dialog.initFromDielectric(layer);
  dialog.materialname->setText("other");
  dialog.Button2->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.Edited().name, "core");
}

TEST_F(DielectricDialogTest, RadioChoiceIsKeptBetweenUses) {
  dialog.initFromDielectric(layer);
  EXPECT_TRUE(dialog.sigma->isEnabled());
  EXPECT_FALSE(dialog.rho->isEnabled());
  dialog.ResistivityButton->click();
  EXPECT_FALSE(dialog.sigma->isEnabled());
  EXPECT_TRUE(dialog.rho->isEnabled());
  // A different layer does not reset the radio choice: the resistivity button stays checked and
  // rho stays enabled.
  model::TDielectric other;
  dialog.initFromDielectric(other);
  EXPECT_TRUE(dialog.ResistivityButton->isChecked());
  EXPECT_TRUE(dialog.rho->isEnabled());
  dialog.ConductivityButton->click();
  EXPECT_TRUE(dialog.sigma->isEnabled());
  EXPECT_FALSE(dialog.rho->isEnabled());
}

}  // namespace
