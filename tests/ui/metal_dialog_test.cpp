/*
 * Tests the metal properties dialog and its pattern palette. Each fixture test builds a
 * three-dielectric stack (Air, Oxide, Substrate, each 10 thick), loads a TMetal with initValues,
 * works the fields, then reads the result from Edited() after OK. Leaving a field keeps
 * conductivity and sheet resistance consistent, and the expected texts follow 1e9/(sigma ×
 * thickness): 5.8e7 and 1 give 17.2414. Failed conversions on OK are reported through the
 * fixture's prompts and leave Edited() as it was.
 */
#include "ui/dialogs/metal_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>

#include "dialog_test_support.h"
#include "model/stak.h"
#include "ui/dialogs/pattern_palette.h"
#include "ui/dialogs/pattern_swatch.h"

namespace {

using dialog_test::Leave;

class MetalDialogTest : public dialog_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    for (const char* name : {"Air", "Oxide", "Substrate"}) {
      auto d = model::TDielectric::CreateFromScratch();
      d->name = name;
      d->thickness = 10;
      stak.DielectricList.push_back(std::move(d));
    }
    // The mapping kind chosen survives initValues, so each test starts from item 0, the Cadence
    // layer name.
    dialog.LayerChoiceBox->setCurrentIndex(0);
  }
  ui::TMetalDialog dialog;
  model::Tstak stak;
  model::TMetal metal;
};

TEST_F(MetalDialogTest, OpensWithConductivityAndSheetResistance) {
  struct Case {
    double sigma, thickness;
    const char* sigmaText;
    const char* resistanceText;
  };
  // The resistance is the model's sheet resistance: no thickness carries no loss, and the
  // conductivity shown is the metal's own, so OK keeps it.
  for (const Case& c :
       {Case{5.8e7, 1, "5.8000E7", "17.2414"}, Case{5.8e7, 0, "5.8000E7", "0"},
        Case{0, 2, "0", "INF"}, Case{1e20, 2, "INF", "0"}, Case{4.1e7, 35, "4.1000E7", "0.696864"},
        Case{4e4, 1, "4.0000E4", "25000"}}) {
    // A thickness of 0 shows a resistance of "0", a conductivity of 0 shows "INF", and 1e20 is
    // shown as "INF" and gives "0".
    metal.sigma = c.sigma;
    metal.thickness = c.thickness;
    dialog.initValues(metal, stak);
    EXPECT_EQ(dialog.sigma->text(), c.sigmaText);
    EXPECT_EQ(dialog.resistance->text(), c.resistanceText);
  }
  EXPECT_EQ(dialog.windowTitle(), "Metal Properties");
}

TEST_F(MetalDialogTest, FieldsShowTheStartOfTheirText) {
  metal.sigma = 5.8e7;
  metal.thickness = 35;
  metal.MetalName = "Copper_with_a_rather_long_material_name";
  dialog.initValues(metal, stak);
  // 1e9/(5.8e7 × 35) = 0.49261…; the field is disabled until ResistanceButton is clicked.
  ASSERT_TRUE(dialog.resistance->text().startsWith("0.4926"));
  ASSERT_FALSE(dialog.resistance->isEnabled());
  // A cursor at position 0 keeps a long value scrolled to its start.
  for (QLineEdit* edit : {dialog.resistance, dialog.sigma, dialog.thickness, dialog.materialname}) {
    EXPECT_EQ(edit->cursorPosition(), 0) << edit->text().toStdString();
  }
  // A value written by a conversion shows its start too.
  dialog.thickness->setText("35000");
  dialog.sigma->setText("4.1E7");
  Leave(dialog.sigma);
  // 1e9/(4.1e7 × 35000) has many digits, so the field would scroll away from its start if the
  // cursor were left at the end.
  ASSERT_GT(dialog.resistance->text().size(), 10);
  EXPECT_EQ(dialog.resistance->cursorPosition(), 0);
}

TEST_F(MetalDialogTest, LeavingAFieldKeepsConductivityAndResistanceInStep) {
  dialog.initValues(metal, stak);
  struct Case {
    QLineEdit* typedInto;
    const char* thickness;
    const char* typed;
    QLineEdit* shownIn;
    const char* shown;
  };
  // typedInto names the field that is left. For thickness the text goes into sigma, and for
  // CurrentRatio it goes into resistance. Each case then checks the value derived in the other
  // field.
  const Case cases[] = {
      {dialog.sigma, "1", "inf", dialog.resistance, "0"},
      {dialog.sigma, "1", "5.8E7", dialog.resistance, "17.2414"},  // derived: 6 digits
      {dialog.sigma, "1", "0", dialog.resistance, "INF"},
      {dialog.sigma, "1", "x", dialog.resistance, "invalid"},
      {dialog.thickness, "0", "5.8E7", dialog.resistance, "0"},
      {dialog.thickness, "abc", "5.8E7", dialog.resistance, "invalid"},
      {dialog.resistance, "1", "0", dialog.sigma, "INF"},
      {dialog.resistance, "1", "INF", dialog.sigma, "0"},
      {dialog.resistance, "1", "17.2413793103448", dialog.sigma, "5.8000E7"},
      {dialog.resistance, "0", "5", dialog.sigma, "invalid"},  // no thickness: no conductivity
      {dialog.resistance, "1", "-2", dialog.sigma, "INF"},
      {dialog.resistance, "1", "bad", dialog.sigma, "invalid"},
      {dialog.CurrentRatio, "2", "250000", dialog.sigma, "2.0000E3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.thickness) + " " + c.typed);
    dialog.thickness->setText(c.thickness);
    // Leaving thickness recomputes the resistance from the conductivity just typed.
    if (c.typedInto == dialog.thickness) {
      dialog.sigma->setText(c.typed);
    } else if (c.typedInto == dialog.CurrentRatio) {
      dialog.resistance->setText(c.typed);
    } else {
      c.typedInto->setText(c.typed);
    }
    Leave(c.typedInto);
    EXPECT_EQ(c.shownIn->text(), c.shown);
  }
  // Text that cannot be converted shows "invalid" in the derived field and asks nothing.
  EXPECT_TRUE(prompts.asked.empty());
}

// A metal given by its Rdc shows that Rdc whatever its film, and the field edits it.
TEST_F(MetalDialogTest, AnRdcIsShownAndEditedAsTheResistance) {
  // A Resistor shows Rdc × 1000 (0.02 → "20"). It is neither recomputed when sigma is left nor
  // used to change sigma, and OK stores 50000 / 1000 = 50 next to the typed film.
  metal.SonMetalType = "Resistor";
  metal.Rdc = 0.02;
  metal.sigma = 0;
  metal.thickness = 0;
  dialog.initValues(metal, stak);
  EXPECT_EQ(dialog.resistance->text(), "20");
  dialog.sigma->setText("4E4");
  dialog.thickness->setText("1");
  Leave(dialog.sigma);
  EXPECT_EQ(dialog.resistance->text(), "20");
  // The resistance field is only editable after ResistanceButton is clicked.
  dialog.ResistanceButton->click();
  dialog.resistance->setText("50000");
  Leave(dialog.resistance);
  EXPECT_EQ(dialog.sigma->text(), "4E4");
  dialog.btnOK->click();
  EXPECT_DOUBLE_EQ(dialog.Edited().Rdc, 50);
  EXPECT_DOUBLE_EQ(dialog.Edited().sigma, 4e4);
  EXPECT_DOUBLE_EQ(dialog.Edited().thickness, 1);
}

TEST_F(MetalDialogTest, LevelListAndStoredLevel) {
  struct Case {
    const char* level;
    int selected;
    int choose;  // item chosen before OK
    const char* stored;
  };
  // Items: "(none)", "TOP", the levels 0 and 1, "GND" (the bottom face of dielectric 2, also
  // written "2"). Every level the model allows keeps itself through an unchanged dialog.
  const Case cases[] = {
      {"1", 3, 3, "1"},  {"TOP", 1, 1, "TOP"}, {"", -1, -1, ""},   {"GND", 4, 4, "GND"},
      {"x", -1, -1, ""}, {"2", 4, 4, "2"},     {"0", 2, 3, "1"},   {"7", -1, 2, "0"},
      {"GND", 4, 0, ""}, {"1", 3, 4, "GND"},   {"2", 4, 1, "TOP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    metal.SonLevel = c.level;
    dialog.initValues(metal, stak);
    // Items are "(none)", "TOP", "0:  Air", "1:  Oxide" and "GND"; the last dielectric has no
    // numbered item of its own.
    ASSERT_EQ(dialog.LayerBox->count(), 5);
    EXPECT_EQ(dialog.LayerBox->itemText(0), "(none)");
    EXPECT_EQ(dialog.LayerBox->itemText(1), "TOP");
    EXPECT_EQ(dialog.LayerBox->itemText(3), "1:  Oxide");
    EXPECT_EQ(dialog.LayerBox->itemText(4), "GND");
    EXPECT_EQ(dialog.LayerBox->currentIndex(), c.selected);
    dialog.LayerBox->setCurrentIndex(c.choose);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.Edited().SonLevel, c.stored);
  }
}

TEST_F(MetalDialogTest, LayerMappingsShareOneFieldAndFallBackToGds) {
  metal.MetalName = "NewMetal";
  dialog.initValues(metal, stak);
  // LayerChoiceBox item 0 is the Cadence layer name. Leaving it renames the material, while the
  // GDS item (1) does not.
  dialog.LayerName->setText("M1 top");
  Leave(dialog.LayerName);
  EXPECT_EQ(dialog.materialname->text(), "M1 top");  // a new metal takes its layer name

  // The one LayerName field shows the text of the kind chosen, so it is empty for DXF (item 2).
  dialog.LayerChoiceBox->setCurrentIndex(2);
  EXPECT_EQ(dialog.LayerName->text(), "");
  dialog.LayerName->setText("Metal \"1\" dxf");
  dialog.btnOK->click();
  // Blanks become underscores in the layer and metal names, while the DXF mapping keeps its blanks
  // and has its quotes replaced.
  EXPECT_EQ(dialog.Edited().LayerName, "M1_top");
  EXPECT_EQ(dialog.Edited().MetalName, "M1_top");
  EXPECT_EQ(dialog.Edited().DXFLayer, "Metal _1_ dxf");  // blanks stay: the file quotes the mapping
  EXPECT_EQ(dialog.Edited().GDSLayer, "");

  model::TMetal fresh;
  dialog.LayerChoiceBox->setCurrentIndex(1);
  dialog.initValues(fresh, stak);
  EXPECT_EQ(dialog.LayerChoiceBox->currentIndex(), 1);  // kept from the last use
  dialog.LayerName->setText("31;0");
  Leave(dialog.LayerName);
  EXPECT_EQ(dialog.materialname->text(), "NewMetal");
  dialog.btnOK->click();
  // With no Cadence name, LayerName becomes "GDS" plus the GDS layer, or the DXF layer when only
  // that is set.
  EXPECT_EQ(dialog.Edited().LayerName, "GDS31;0");
  EXPECT_EQ(dialog.Edited().GDSLayer, "31;0");

  model::TMetal dxfOnly;
  dxfOnly.DXFLayer = "COPPER";
  dialog.initValues(dxfOnly, stak);
  dialog.btnOK->click();
  EXPECT_EQ(dialog.Edited().LayerName, "COPPER");
}

TEST_F(MetalDialogTest, OkStoresModelFillTypeColourAndNumbers) {
  metal.filltype = "Staircase";
  metal.SonMetalType = "ThickMetalModel";
  dialog.initValues(metal, stak);
  // The current ratio and its label are hidden for ThickMetalModel and shown again for Normal.
  EXPECT_TRUE(dialog.CurrentRatio->isHidden());
  EXPECT_TRUE(dialog.LabelCR->isHidden());
  dialog.MetalModel->setEditText("Normal");
  EXPECT_FALSE(dialog.CurrentRatio->isHidden());
  EXPECT_FALSE(dialog.LabelCR->isHidden());
  dialog.thickness->setText("2.5");
  dialog.sigma->setText("4.1E7");
  dialog.CurrentRatio->setText("0.5");
  dialog.Meshing->setEditText("conformal");
  dialog.ColorButton->setValue(12);
  dialog.btnOK->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Fill type is stored only when Meshing matches a known name exactly, so "conformal" keeps
  // "Staircase" but "Conformal" replaces it.
  EXPECT_EQ(dialog.Edited().filltype, "Staircase");  // not one of the three exact names
  EXPECT_EQ(dialog.Edited().SonMetalType, "Normal");
  EXPECT_DOUBLE_EQ(dialog.Edited().thickness, 2.5);
  EXPECT_DOUBLE_EQ(dialog.Edited().sigma, 4.1e7);
  EXPECT_DOUBLE_EQ(dialog.Edited().currentRatio, 0.5);
  EXPECT_EQ(dialog.Edited().color, 12);

  dialog.Meshing->setEditText("Conformal");
  dialog.btnOK->click();
  EXPECT_EQ(dialog.Edited().filltype, "Conformal");
}

TEST_F(MetalDialogTest, BadNumberEvenInHiddenCurrentRatioStoresNothing) {
  metal.SonMetalType = "ThickMetalModel";
  metal.MetalName = "Cu";
  dialog.initValues(metal, stak);
  // A failed OK must not accept, so the result is preset to Rejected to show that it stays so.
  dialog.setResult(QDialog::Rejected);
  dialog.materialname->setText("Gold");
  // CurrentRatio is converted on OK even while it is hidden, and its failure stops everything else
  // from being stored.
  dialog.CurrentRatio->setText("1..2");
  dialog.btnOK->click();
  EXPECT_EQ(prompts.Texts("message"),
            QStringList{"Property error: current ratio: Cannot convert \"1..2\""});
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.Edited().MetalName, "Cu");

  dialog.CurrentRatio->setText("0");
  dialog.sigma->setText("invalid");
  dialog.btnOK->click();
  EXPECT_EQ(prompts.Texts("message").last(),
            "Property error: conductivity: Cannot convert \"invalid\"");
  EXPECT_EQ(dialog.Edited().MetalName, "Cu");

  dialog.sigma->setText("5.8e7");
  // Each failure reports its field and the offending text, and a negative thickness is refused
  // with its value.
  dialog.thickness->setText("-5");
  dialog.btnOK->click();
  EXPECT_EQ(prompts.Texts("message").last(), "Property error: a thickness cannot be below 0 (-5)");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.Edited().MetalName, "Cu");
}

TEST_F(MetalDialogTest, ColourIndexWrapsAndShowsItsSwatch) {
  // A colour of 60 comes back as 6 and shows swatch 6. The spin box stops at 54, so 55 reads back
  // as 54.
  metal.color = 60;
  dialog.initValues(metal, stak);
  EXPECT_EQ(dialog.ColorButton->value(), 6);
  EXPECT_EQ(dialog.Pattern->index(), 6);
  EXPECT_EQ(dialog.Pattern->image(), ui::PatternSwatch(6));
  dialog.ColorButton->setValue(54);
  EXPECT_EQ(dialog.Pattern->image(), ui::PatternSwatch(54));
  dialog.ColorButton->setValue(55);
  EXPECT_EQ(dialog.ColorButton->value(), 54);
}

TEST(PatternPalette, FiftyFiveDistinctTwoColourSwatches) {
  const QImage& palette = ui::PatternPalette();
  // Seven columns of swatches sit on a 51-pixel grid with a 5-pixel margin. Pattern 9 is in column
  // 2, row 1, at (107, 56).
  EXPECT_EQ(palette.size(), QSize(360, 411));
  QSet<QByteArray> seen;
  for (int p = 0; p <= 54; ++p) {
    SCOPED_TRACE(p);
    const QImage swatch = ui::PatternSwatch(p);
    ASSERT_EQ(swatch.size(), QSize(23, 23));
    EXPECT_EQ(swatch, palette.copy(51 * (p % 7) + 5, 51 * (p / 7) + 5, 23, 23));
    QSet<QRgb> colours;
    for (int y = 0; y < 23; ++y) {
      // Alpha is masked off, so only RGB counts: each swatch uses exactly white and its own ink.
      for (int x = 0; x < 23; ++x) colours.insert(swatch.pixel(x, y) & 0xffffff);
    }
    EXPECT_EQ(colours, (QSet<QRgb>{0xffffff, ui::PatternInk(p).rgb() & 0xffffff}));
    // The raw pixel bytes are compared, so 55 entries means no two swatches are identical.
    seen.insert(QByteArray(reinterpret_cast<const char*>(swatch.constBits()),
                           static_cast<int>(swatch.sizeInBytes())));
  }
  EXPECT_EQ(seen.size(), 55);
  EXPECT_EQ(ui::PatternInk(0), QColor(176, 48, 96));
  EXPECT_EQ(ui::PatternInk(11), QColor(0, 0, 128));
  EXPECT_EQ(ui::PatternInk(51), QColor(255, 20, 147));
}

}  // namespace
