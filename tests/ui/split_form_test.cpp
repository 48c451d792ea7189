/*
 * Drives the split dialog through Ask, with prompts.onDialog scripting clicks and typing while the
 * dialog is shown and returning its result. The tests check that each Ask starts with Equal
 * checked and that it enables the metal choice only when passed true. They also check that the
 * typed bottom value carries over to the next call, that Cancel gives an empty optional, and that
 * OK returns the picked mode and value.
 */
#include "ui/dialogs/split_form.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialog_test_support.h"

namespace {

class SplitFormTest : public dialog_test::DialogTest {
 protected:
  ui::TSplitForm form;
};

TEST_F(SplitFormTest, AskResetsTheChoiceAndReturnsWhatWasPicked) {
  EXPECT_EQ(form.windowTitle(), "Split dielectric layer");
  EXPECT_EQ(form.size(), QSize(334, 213));
  // Value is checked before Ask, so the handler seeing Equal checked proves that Ask resets the
  // choice.
  form.ButtonValue->setChecked(true);
  bool equalCheckedWhenShown = false;
  prompts.onDialog = [&](QDialog*) {
    equalCheckedWhenShown = form.ButtonEqual->isChecked();
    EXPECT_FALSE(form.ButtonMetal->isEnabled());
    form.ButtonValue->click();
    form.SplitBottomValue->setText("30");
    form.btnOK->click();
    return form.result();
  };
  // Passing false is expected to disable the metal button, which the handler checks.
  auto choice = form.Ask(false);
  EXPECT_TRUE(equalCheckedWhenShown);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->mode, model::SplitMode::Value);
  EXPECT_EQ(choice->bottomValue, "30");

  // The typed value is kept; the metal choice is offered when allowed.
  prompts.onDialog = [&](QDialog*) {
    EXPECT_TRUE(form.ButtonMetal->isEnabled());
    EXPECT_TRUE(form.ButtonEqual->isChecked());
    EXPECT_EQ(form.SplitBottomValue->text(), "30");
    form.ButtonMetal->click();
    form.btnOK->click();
    return form.result();
  };
  // Passing true offers the metal choice, while the bottom value typed in the previous call is
  // still there.
  choice = form.Ask(true);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->mode, model::SplitMode::Metal);

  prompts.onDialog = [&](QDialog*) {
    form.btnCancel->click();
    return form.result();
  };
  EXPECT_FALSE(form.Ask(true).has_value());

  // OK with nothing touched returns Equal, the mode Ask resets to on every call.
  prompts.onDialog = [&](QDialog*) {
    form.btnOK->click();
    return form.result();
  };
  choice = form.Ask(true);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->mode, model::SplitMode::Equal);
}

// Typing a thickness picks "Bottom layer thickness": the typed value is not ignored.
TEST_F(SplitFormTest, TypingTheBottomThicknessPicksThatChoice) {
  prompts.onDialog = [&](QDialog*) {
    EXPECT_TRUE(form.ButtonEqual->isChecked());
    form.SplitBottomValue->clear();
    // A real key click goes through the field as user typing, and that alone is expected to switch
    // the mode to Value.
    QTest::keyClick(form.SplitBottomValue, Qt::Key_7);
    form.btnOK->click();
    return form.result();
  };
  auto choice = form.Ask(true);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->mode, model::SplitMode::Value);
  EXPECT_EQ(choice->bottomValue, "7");
}

}  // namespace
