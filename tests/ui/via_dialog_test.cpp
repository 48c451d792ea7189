/*
 * Tests the via properties dialog and the conductivity calculator it opens, on a fixture stack-up
 * of four dielectrics 10, 20, 8 and 5 thick. Each test loads a via with initValues, works the
 * widgets, then presses OK or the calculator button and checks the copy from Edited() or Edit().
 * The calculator is not run modally: AnswerCalculator installs a prompts callback that records the
 * length the dialog prefilled, types values and presses a button, then hands the calculator's
 * result back to the dialog. Tests that add metals call SetDependencies before initValues, and
 * AnswerCalculator comes before the click that opens the calculator.
 */
#include "ui/dialogs/via_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <optional>

#include "dialog_test_support.h"
#include "model/stak.h"
#include "ui/frame/app_objects.h"
#include "ui/tools/via_calculator.h"

namespace {

using dialog_test::Leave;

class ViaDialogTest : public dialog_test::DialogTest {
 protected:
  // Wiring the calculator in lets SigmaRightButton reach it through the prompts hook. The
  // dielectrics are indexed 0 to 3, so the level lists read blank, TOP, 0, 1, 2 and GND, where GND
  // is the bottom face of dielectric 3.
  void SetUp() override {
    DialogTest::SetUp();
    dialog.SetCalculator(&calculator);
    for (double t : {10.0, 20.0, 8.0, 5.0}) {
      auto d = model::TDielectric::CreateFromScratch();
      d->thickness = t;
      stak.DielectricList.push_back(std::move(d));
    }
  }
  // The stack-up owns the metal, so the returned pointer holds only until MetalList is cleared, as
  // the prefill test does for each case.
  model::TMetal* AddMetal(const std::string& name, const std::string& level,
                          const std::string& type, double thickness) {
    auto m = model::TMetal::CreateFromScratch();
    m->MetalName = name;
    m->SonLevel = level;
    m->SonMetalType = type;
    m->thickness = thickness;
    stak.MetalList.push_back(std::move(m));
    return stak.MetalList.back().get();
  }
  // Shows the calculator as the real prompt would, types the values and presses a button.
  void AnswerCalculator(QStringList values, bool ok) {
    // show() comes before typing because it clears the sizes, resistance and result but keeps the
    // length. values.value(i) yields an empty string past the end, so an empty list leaves every
    // field blank and only the prefill is recorded.
    prompts.onDialog = [this, values, ok](QDialog* d) {
      EXPECT_EQ(d, &calculator);
      prefilledLength = calculator.vialength->text();
      calculator.show();
      calculator.sizex->setText(values.value(0));
      calculator.sizey->setText(values.value(1));
      calculator.resistance->setText(values.value(2));
      if (values.size() > 3) calculator.vialength->setText(values.value(3));
      (ok ? calculator.btnOK : calculator.Button2)->click();
      return calculator.result();
    };
  }

  ui::TViaCalculator calculator;
  ui::TViaDialog dialog;
  model::Tstak stak;
  model::TVia via;
  // The length field's text as the dialog filled it, read before any typing.
  QString prefilledLength;
};

TEST_F(ViaDialogTest, ViaTypeChosenOnOpeningAndStoredOnOk) {
  struct Case {
    const char* type;
    const char* voltype;
    // A pointer to member, so each case names the button it expects; the loop applies it to the
    // dialog.
    QRadioButton* ui::TViaDialog::*button;
    const char* storedType;
    const char* storedVoltype;
  };
  // Normal, ThickMetalModel and a Volume wall all open on wall thickness and are stored as
  // Normal/Wall; a Volume that is Solid or N/A, and a Surface, open on solid and are stored as
  // Volume/Solid; Array stores voltype N/A.
  const Case cases[] = {
      {"Normal", "Solid", &ui::TViaDialog::btnWallthickness, "Normal", "Wall"},
      {"ThickMetalModel", "Solid", &ui::TViaDialog::btnWallthickness, "Normal", "Wall"},
      {"Volume", "Wall", &ui::TViaDialog::btnWallthickness, "Normal", "Wall"},
      {"Volume", "Solid", &ui::TViaDialog::btnSolid, "Volume", "Solid"},
      {"Volume", "N/A", &ui::TViaDialog::btnSolid, "Volume", "Solid"},
      {"Surface", "Wall", &ui::TViaDialog::btnSolid, "Volume", "Solid"},
      {"Array", "Wall", &ui::TViaDialog::btnArray, "Array", "N/A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "/" + c.voltype);
    via.SonMetalType = c.type;
    via.voltype = c.voltype;
    dialog.initValues(via, stak);
    QRadioButton* checked = dialog.*(c.button);
    EXPECT_TRUE(checked->isChecked());
    const bool wall = checked == dialog.btnWallthickness;
    const bool array = checked == dialog.btnArray;
    // The thickness field, its unit label, the current ratio and its label show only for wall
    // vias; the fill factor and its percent label show only for arrays.
    EXPECT_EQ(dialog.thickness->isHidden(), !wall);
    EXPECT_EQ(dialog.LabelUm->isHidden(), !wall);
    EXPECT_EQ(dialog.CurrentRatio->isHidden(), !wall);
    EXPECT_EQ(dialog.LabelCR->isHidden(), !wall);
    EXPECT_EQ(dialog.Fillfactor->isHidden(), !array);
    EXPECT_EQ(dialog.LabelPercent->isHidden(), !array);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.Edited().SonMetalType, c.storedType);
    EXPECT_EQ(dialog.Edited().voltype, c.storedVoltype);
  }
  // The via still holds the last case, Array; clicking solid unchecks array and hides the fill
  // factor.
  dialog.initValues(via, stak);
  dialog.btnSolid->click();
  EXPECT_TRUE(dialog.Fillfactor->isHidden());
  EXPECT_FALSE(dialog.btnArray->isChecked());
}

TEST_F(ViaDialogTest, LevelItemsNameTheMetalsOnEachLevel) {
  // TM is 20 thick like dielectric 1 and TM2 is 5 thick like dielectric 3, so both fill their
  // layer and are named with top or bot; thin, 3 against dielectric 0's 10, is named bare.
  AddMetal("M1", "1", "Normal", 1);
  AddMetal("TM", "1", "ThickMetalModel", 20);   // fills dielectric 1: its bottom is level 1
  AddMetal("TM2", "3", "ThickMetalModel", 5);   // fills dielectric 3: its top is level 2
  AddMetal("thin", "0", "ThickMetalModel", 3);  // thinner than dielectric 0
  stak.SetDependencies();
  dialog.initValues(via, stak);
  // The same text as the via table's: one per level, the bottom face (written "3" or "GND")
  // once.
  const QStringList expected = {
      "", "TOP", "0 (thin)", "1 (M1 TM bot)", "2 (TM2 top)", "GND (TM2 bot)"};
  for (QComboBox* box : {dialog.LayerBox, dialog.LayerToBox}) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    EXPECT_EQ(items, expected);
  }

  // The level below holding metals, none of them a block filling its layer.
  model::Tstak other;
  for (double t : {4.0, 4.0}) {
    auto d = model::TDielectric::CreateFromScratch();
    d->thickness = t;
    other.DielectricList.push_back(std::move(d));
  }
  auto m = model::TMetal::CreateFromScratch();
  m->SonLevel = "1";
  m->thickness = 1;
  other.MetalList.push_back(std::move(m));
  other.SetDependencies();
  // With two dielectrics level 1 is already the bottom face, so it is written GND; the 1-thick
  // metal does not fill the 4-thick layer and carries the name CreateFromScratch gives it, while
  // level 0 has no metal and shows plain 0.
  dialog.initValues(via, other);
  EXPECT_EQ(dialog.LayerBox->itemText(2), "0");
  EXPECT_EQ(dialog.LayerBox->itemText(3), "GND (NewMetal)");
}

TEST_F(ViaDialogTest, LevelsSelectedAndStored) {
  struct Case {
    const char* level;
    int selected;
    int choose;
    const char* stored;
  };
  // Each case gives level text, the index selected on opening, the index then chosen and the text
  // stored. Both 3 and GND select index 5; an untouched selection keeps the loaded spelling, while
  // choosing 4 stores 2 and choosing 5 from level 2 stores GND. Levels outside the list, 9 and -7,
  // select nothing and store empty; x selects the blank item.
  const Case cases[] = {
      {"", 0, 0, ""},   {"TOP", 1, 1, "TOP"}, {"2", 4, 4, "2"},   {"GND", 5, 5, "GND"},
      {"3", 5, 5, "3"}, {"9", -1, -1, ""},    {"-7", -1, -1, ""}, {"x", 0, 2, "0"},
      {"3", 5, 4, "2"}, {"2", 4, 5, "GND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    via.SonLevel = c.level;
    // The to level stays TOP so its list can be checked apart from the from list.
    via.SonToLevel = "TOP";
    dialog.initValues(via, stak);
    EXPECT_EQ(dialog.LayerBox->currentIndex(), c.selected);
    EXPECT_EQ(dialog.LayerToBox->currentIndex(), 1);
    dialog.LayerBox->setCurrentIndex(c.choose);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.Edited().SonLevel, c.stored);
    EXPECT_EQ(dialog.Edited().SonToLevel, "TOP");
  }
}

TEST_F(ViaDialogTest, OkStoresNumbersNamesAndMappings) {
  via.MetalName = "NewVia";
  via.color = 40;
  // The layer choice is set before loading: at index 0 the name field edits the material name,
  // which Leave copies to materialname; at index 1 the same field holds the GDS layer.
  dialog.LayerChoiceBox->setCurrentIndex(0);
  dialog.initValues(via, stak);
  EXPECT_EQ(dialog.windowTitle(), "Via Properties");
  EXPECT_EQ(dialog.Sigma->text(), "INF");
  EXPECT_EQ(dialog.thickness->text(), "10");
  EXPECT_EQ(dialog.Fillfactor->text(), "100");
  EXPECT_EQ(dialog.ColorButton->value(), 40);
  dialog.LayerName->setText("via 12");
  Leave(dialog.LayerName);
  EXPECT_EQ(dialog.materialname->text(), "via 12");
  dialog.btnArrayClick();
  dialog.Fillfactor->setText("35");
  dialog.Sigma->setText("5.8E7");
  // Though hidden for an array, the emptied thickness is parsed and stored as 0.
  dialog.thickness->setText("");  // hidden, still parsed
  dialog.LayerChoiceBox->setCurrentIndex(1);
  dialog.LayerName->setText("50;2");
  dialog.btnOK->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The space in via 12 is stored as an underscore, in LayerName and MetalName alike.
  EXPECT_EQ(dialog.Edited().LayerName, "via_12");
  EXPECT_EQ(dialog.Edited().MetalName, "via_12");
  EXPECT_EQ(dialog.Edited().GDSLayer, "50;2");
  EXPECT_DOUBLE_EQ(dialog.Edited().fillfactor, 35);
  EXPECT_DOUBLE_EQ(dialog.Edited().sigma, 5.8e7);
  EXPECT_DOUBLE_EQ(dialog.Edited().thickness, 0);
  EXPECT_EQ(dialog.Edited().color, 40);

  // A default via shows INF; given only GDS layer 17;0, its layer name is stored as GDS17;0 while
  // the metal name stays NewVia.
  model::TVia gdsOnly;
  dialog.initValues(gdsOnly, stak);
  EXPECT_EQ(dialog.Sigma->text(), "INF");
  dialog.LayerName->setText("17;0");
  dialog.btnOK->click();
  EXPECT_EQ(dialog.Edited().LayerName, "GDS17;0");
  EXPECT_EQ(dialog.Edited().MetalName, "NewVia");

  // A field that does not parse shows one message and stores nothing, so Edited() keeps the loaded
  // via even though materialname changed.
  dialog.initValues(via, stak);
  dialog.CurrentRatio->setText("a");
  dialog.materialname->setText("changed");
  dialog.btnOK->click();
  EXPECT_EQ(prompts.Texts("message"),
            QStringList{"Property error: current ratio: Cannot convert \"a\""});
  EXPECT_EQ(dialog.Edited().MetalName, "NewVia");  // the copy stays as loaded

  // A negative wall thickness is refused; hidden, it does not count.
  dialog.CurrentRatio->setText("1");
  dialog.btnWallthicknessClick();
  dialog.thickness->setText("-5");
  dialog.btnOK->click();
  EXPECT_EQ(prompts.Texts("message").last(), "Property error: a thickness cannot be below 0 (-5)");
  EXPECT_EQ(dialog.Edited().MetalName, "NewVia");
}

TEST_F(ViaDialogTest, CalculatorPrefillsTheViaLength) {
  struct Case {
    const char* from;
    const char* to;
    std::vector<std::tuple<const char*, const char*, double>> metalsOnLevel3;
    const char* length;
  };
  // The prefill is the thickness between two levels, in either order, when they bound one
  // dielectric: 2 to 3 gives 5, TOP to 0 gives 10. A ThickMetalModel on level 3 takes its
  // thickness off (5 minus 2 is 3); a Normal metal does not. Two metals there, several dielectrics
  // spanned, 3 to GND (the same face) or a blank level leave the length empty.
  const Case cases[] = {
      {"2", "3", {}, "5"},
      {"3", "2", {{"M", "Normal", 1}}, "5"},
      {"2", "3", {{"TM", "ThickMetalModel", 2}}, "3"},
      {"2", "3", {{"A", "Normal", 1}, {"B", "Normal", 1}}, ""},
      {"TOP", "GND", {}, ""},
      {"1", "3", {}, ""},
      {"3", "GND", {}, ""},
      {"TOP", "0", {}, "10"},
      {"", "0", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ">" + c.to);
    stak.MetalList.clear();
    for (const auto& [name, type, t] : c.metalsOnLevel3) AddMetal(name, "3", type, t);
    stak.SetDependencies();
    via.SonLevel = c.from;
    via.SonToLevel = c.to;
    via.SonMetalType = "Volume";
    via.voltype = "Solid";
    dialog.initValues(via, stak);
    AnswerCalculator({}, false);
    dialog.SigmaRightButton->click();
    EXPECT_EQ(prefilledLength, c.length);
  }
}

TEST_F(ViaDialogTest, CalculatorResultGoesIntoConductivity) {
  struct Case {
    QStringList typed;  // size x, size y, resistance, and a length typed over the prefill
    bool ok;
    const char* sigma;  // the via dialog's field afterwards
    const char* error;  // error box, if any
  };
  // The result is length / (resistance × size x × size y) × 1e6 with four decimals: 100 / (0.01 ×
  // 10 × 20) × 1e6 gives 5.0000E7, and a negative resistance gives -2.5000E4. An empty size or
  // Button2 leaves 1.0000E3 with no error box; a zero divisor or unparsable text shows one.
  const Case cases[] = {
      {{"10", "20", "0.01", "100"}, true, "5.0000E7", nullptr},
      {{"10", "", "0.01", "100"}, true, "1.0000E3", nullptr},
      {{"10", "20", "0.01", "100"}, false, "1.0000E3", nullptr},
      {{"10", "20", "0", "100"}, true, "1.0000E3", "Calculation failed: Division by zero"},
      {{"0", "20", "1", "100"}, true, "1.0000E3", "Calculation failed: Division by zero"},
      {{"1o", "20", "1", "100"}, true, "1.0000E3", "Calculation failed: Cannot convert \"1o\""},
      {{"10", "20", "1", "INF"}, true, "1.0000E3", "Calculation failed: Cannot convert \"INF\""},
      {{"2", "5", "-4", "1"}, true, "-2.5000E4", nullptr},
  };
  via.SonLevel = "2";
  via.SonToLevel = "3";
  via.sigma = 1000;
  via.SonMetalType = "Array";
  dialog.initValues(via, stak);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.join(' ').toStdString());
    // Resetting the field and the recorded prompts each case ties an unchanged value and the error
    // list to this case alone.
    dialog.Sigma->setText("1.0000E3");
    prompts.asked.clear();
    AnswerCalculator(c.typed, c.ok);
    dialog.SigmaRightButton->click();
    EXPECT_EQ(dialog.Sigma->text(), c.sigma);
    EXPECT_EQ(prompts.Texts("error"), c.error ? QStringList{c.error} : QStringList{});
    if (c.error || !c.ok) {
      EXPECT_EQ(calculator.Sigma, "");
    }
  }
}

// Since show() clears everything but the length, the dialog can set the length first and have it
// survive.
TEST_F(ViaDialogTest, CalculatorShowClearsAllButTheLength) {
  calculator.vialength->setText("12");
  calculator.sizex->setText("1");
  calculator.sizey->setText("1");
  calculator.resistance->setText("1");
  calculator.Sigma = "old";
  calculator.show();
  EXPECT_EQ(calculator.vialength->text(), "12");
  EXPECT_EQ(calculator.sizex->text(), "");
  EXPECT_EQ(calculator.sizey->text(), "");
  EXPECT_EQ(calculator.resistance->text(), "");
  EXPECT_EQ(calculator.Sigma, "");
  calculator.Button2->click();
  EXPECT_EQ(calculator.windowTitle(), "Via Calculator");
}

TEST_F(ViaDialogTest, CalculatorRefusedForWallViasAndNothingStoredBeforeOk) {
  via.SonMetalType = "Normal";
  via.SonLevel = "1";
  via.SonToLevel = "2";
  // A wall via gets an information box and no calculator.
  dialog.initValues(via, stak);
  dialog.SigmaRightButton->click();
  EXPECT_EQ(prompts.Texts("information"),
            QStringList{"Via conductivity calculator is only available for solid or array vias."});
  EXPECT_TRUE(prompts.dialogsShown.empty());

  // The prefill follows the levels the lists show, without storing them.
  dialog.btnSolidClick();
  dialog.LayerBox->setCurrentIndex(4);    // level 2
  dialog.LayerToBox->setCurrentIndex(5);  // GND, the bottom face of dielectric 3
  AnswerCalculator({}, false);
  dialog.SigmaRightButton->click();
  ASSERT_EQ(prompts.dialogsShown.size(), 1u);
  // Level 2 to GND bounds dielectric 3 alone, hence 5.
  EXPECT_EQ(prefilledLength, "5");
  EXPECT_EQ(dialog.Edited().SonLevel, "1");
  EXPECT_EQ(dialog.Edited().SonToLevel, "2");
  EXPECT_EQ(dialog.Edited().SonMetalType, "Normal");
}

// Edit runs the dialog through the prompts hook and returns the edited copy only when accepted;
// the via passed in stays unchanged either way.
TEST_F(ViaDialogTest, EditHandsBackTheEditedCopyOnlyOnOk) {
  via.SonLevel = "1";
  via.SonToLevel = "2";
  via.MetalName = "W";
  prompts.onDialog = [this](QDialog* d) {
    // Any other dialog is refused, so only this dialog's answer reaches Edit.
    if (d != &dialog) return static_cast<int>(QDialog::Rejected);
    dialog.materialname->setText("Tungsten plug");
    dialog.LayerBox->setCurrentIndex(1);  // TOP
    dialog.btnOKClick();
    return dialog.result();
  };
  const std::optional<model::TVia> edited = dialog.Edit(via, stak);
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(edited->MetalName, "Tungsten_plug");
  EXPECT_EQ(edited->SonLevel, "TOP");
  EXPECT_EQ(via.MetalName, "W");
  EXPECT_EQ(via.SonLevel, "1");

  // Rejecting after typing a name yields no value.
  prompts.onDialog = [this](QDialog*) {
    dialog.materialname->setText("Other");
    dialog.reject();
    return dialog.result();
  };
  EXPECT_FALSE(dialog.Edit(via, stak).has_value());
  EXPECT_EQ(via.MetalName, "W");
}

}  // namespace
