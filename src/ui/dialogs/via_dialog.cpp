/*
 * The via property dialog: a mapping box with from and to levels, and a metal group with material
 * name, colour swatch, conductivity with a calculator button, and three via types. Edit copies the
 * via into edited_ and shows the dialog. initValues loads the controls and points theVia into that
 * copy and theStak at the given stack-up. btnOKClick converts the bound fields through fields_,
 * then writes the mappings, name, colour, type strings and levels into the copy before accepting.
 * So Edit returns a changed via only on OK.
 */
#include "ui/dialogs/via_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "model/pattern_swatches.h"
#include "model/stak.h"
#include "model/stak_edits.h"
#include "model/str_util.h"
#include "ui/dialogs/dialog_layout.h"
#include "ui/dialogs/mapping_position_box.h"
#include "ui/dialogs/pattern_palette.h"
#include "ui/dialogs/pattern_swatch.h"
#include "ui/dialogs/typed_name.h"
#include "ui/frame/app_objects.h"
#include "ui/frame/user_prompts.h"
#include "ui/tools/via_calculator.h"

namespace ui {

namespace {

// A 16 x 16 calculator: a grey body, a green display strip and a 3 x 3 keypad.
QIcon CalculatorIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QColor(64, 64, 64));
  painter.setBrush(QColor(200, 200, 200));
  painter.drawRect(2, 0, 11, 15);
  painter.fillRect(4, 2, 8, 3, QColor(150, 190, 150));
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // The keys sit at x 4, 7, 10 and y 7, 10, 13, two pixels each.
      painter.fillRect(4 + 3 * column, 7 + 3 * row, 2, 2, QColor(40, 40, 40));
    }
  }
  return QIcon(pixmap);
}

}  // namespace

TViaDialog::TViaDialog(QWidget* parent) : QDialog(parent) {
  SetupFixedDialog(this, QStringLiteral("Via Properties"), 422, 476);

  MappingPositionBox::Layout mapping;
  mapping.mappingTip = QStringLiteral(
      "Define the source layer name. Use drop down list to choose which layer "
      "mapping you want to use.");
  mapping.positionCaption = QStringLiteral("Via position");
  mapping.positionCaptionAt = QPoint(16, 73);
  // Level 0 is the "from" list and level 1 the "to" list; LevelBox and ChosenLevel use the same
  // indices.
  mapping.levels = {{QStringLiteral("from"), QPoint(112, 57)},
                    {QStringLiteral("to"), QPoint(128, 89)}};
  mapping.items = MappingPositionBox::LevelItems::LevelTexts;
  mapping.unplacedShowsBlank = true;
  GroupBox3 = new MappingPositionBox(this, mapping);
  GroupBox3->move(16, 24);
  // These members point at controls the mapping box owns.
  LayerChoiceBox = GroupBox3->LayerChoiceBox;
  LayerName = GroupBox3->LayerName;
  LayerBox = GroupBox3->LevelBox(0);
  LayerToBox = GroupBox3->LevelBox(1);

  GroupBox1 = PlaceGroupBox(this, QStringLiteral("Metal "), 16, 168, 385, 225);
  PlaceLabel(GroupBox1, QStringLiteral("Material name"), 32, 32);
  materialname = PlaceEdit(GroupBox1, 160, 24, 137, 24);
  auto* Bevel1 = new QFrame(GroupBox1);
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Bevel1->setGeometry(303, 24, 26, 24);
  Pattern = new TPatternSwatch(GroupBox1);
  Pattern->move(304, 25);
  ColorButton = new QSpinBox(GroupBox1);
  // The range keeps the index within the swatches the palette has.
  ColorButton->setRange(0, kHighestColorIndex);
  ColorButton->setGeometry(330, 24, 16, 24);
  PlaceLabel(GroupBox1, QStringLiteral("Conductivity"), 32, 64);
  Sigma = PlaceEdit(GroupBox1, 160, 62, 137, 24);
  Sigma->setToolTip(
      QStringLiteral("Via conductivity. Use calculator button to calculate from dimensions and "
                     "resistance."));
  // The button sits inside the conductivity field at its right edge (x 116, 19 wide); the 20-pixel
  // text margin keeps typed text from running under it.
  SigmaRightButton = new QToolButton(Sigma);
  SigmaRightButton->setIcon(CalculatorIcon());
  SigmaRightButton->setAutoRaise(true);
  // No focus, so clicking leaves focus where it was, and an arrow cursor rather than the field's
  // text cursor.
  SigmaRightButton->setFocusPolicy(Qt::NoFocus);
  SigmaRightButton->setCursor(Qt::ArrowCursor);
  SigmaRightButton->setGeometry(137 - 21, 2, 19, 20);
  Sigma->setTextMargins(0, 0, 20, 0);
  PlaceLabel(GroupBox1, QStringLiteral("S/m"), 304, 64);
  btnSolid = PlaceRadio(GroupBox1, QStringLiteral("Solid via"), 32, 96);
  btnArray = PlaceRadio(GroupBox1, QStringLiteral("Array, fill factor "), 32, 128);
  Fillfactor = PlaceEdit(GroupBox1, 160, 120, 137, 24);
  Fillfactor->setToolTip(
      QStringLiteral("Fill factor for the via array defintion. Solid is 100%. This via type can "
                     "be used with Sonnet 13 or later."));
  LabelPercent = PlaceLabel(GroupBox1, QStringLiteral("%"), 304, 128);
  btnWallthickness = PlaceRadio(GroupBox1, QStringLiteral("Wall thickness"), 32, 160);
  thickness = PlaceEdit(GroupBox1, 160, 152, 137, 24);
  LabelUm = PlaceLabel(GroupBox1, QStringLiteral("µm"), 304, 160);
  LabelCR = PlaceLabel(GroupBox1, QStringLiteral("Current Ratio"), 48, 192);
  CurrentRatio = PlaceEdit(GroupBox1, 160, 184, 137, 24);
  CurrentRatio->setToolTip(
      QStringLiteral("This is for compatibility with Sonnet 12 or earlier. Default value is 0."));

  btnOK = PlaceButton(this, QStringLiteral("OK"), 201, 415);
  btnOK->setDefault(true);
  Button2 = PlaceButton(this, QStringLiteral("Cancel"), 304, 415);
  ApplyDialogFonts(this);

  // fields_ converts these four members between the via and their line edits in Load and Store.
  fields_.Bind(thickness, &model::TVia::thickness);
  fields_.Bind(Sigma, &model::TVia::sigma);
  fields_.Bind(CurrentRatio, &model::TVia::currentRatio);
  fields_.Bind(Fillfactor, &model::TVia::fillfactor);

  connect(btnOK, &QPushButton::clicked, this, &TViaDialog::btnOKClick);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSolid, &QRadioButton::clicked, this, &TViaDialog::btnSolidClick);
  connect(btnArray, &QRadioButton::clicked, this, &TViaDialog::btnArrayClick);
  connect(btnWallthickness, &QRadioButton::clicked, this, &TViaDialog::btnWallthicknessClick);
  // Only a material name still at "NewVia" is replaced.
  connect(GroupBox3, &MappingPositionBox::CadenceLayerNamed, this, [this](const QString& name) {
    // A new via takes its layer name.
    if (materialname->text() == QStringLiteral("NewVia")) materialname->setText(name);
  });
  connect(ColorButton, &QSpinBox::valueChanged, this, &TViaDialog::ColorButtonClick);
  connect(SigmaRightButton, &QToolButton::clicked, this, &TViaDialog::SigmaRightButtonClick);
  // Gives the swatch index 0 before any via is loaded.
  ColorButtonClick();
}

std::optional<model::TVia> TViaDialog::Edit(const model::TVia& via, const model::Tstak& stak) {
  initValues(via, stak);
  if (Prompts().ExecDialog(this) != QDialog::Accepted) return std::nullopt;
  // edited_ now holds what btnOKClick stored.
  return edited_;
}

void TViaDialog::initValues(const model::TVia& via, const model::Tstak& stak) {
  // Each load replaces the copy; theVia points into it, so it stays valid while edited_ holds a
  // value.
  edited_ = via;
  theVia = &*edited_;
  theStak = &stak;
  const model::TVia* aVia = theVia;
  GroupBox3->LoadMappingsOf(*aVia);

  materialname->setText(QString::fromStdString(aVia->MetalName));
  fields_.Load(*aVia);

  const std::string& type = aVia->SonMetalType;
  // Normal, ThickMetalModel and a Volume wall show as wall; Array as array; anything else, e.g.
  // Volume with Solid, as solid.
  if (type == "Normal" || type == "ThickMetalModel" ||
      (type == "Volume" && aVia->voltype == "Wall")) {
    btnWallthicknessClick();
  } else if (type != "Array") {
    btnSolidClick();
  } else {
    btnArrayClick();
  }

  // SonLevel goes to the "from" list and SonToLevel to the "to" list.
  GroupBox3->LoadLevels(stak, {aVia->SonLevel, aVia->SonToLevel});

  ColorButton->setValue(aVia->color % model::kPatternCycle);
  // setValue signals only when the value changes, so the swatch is refreshed here.
  ColorButtonClick();
  LayerName->setFocus();
}

void TViaDialog::evaluateLayers() {
  // With no via loaded there is nothing to write into.
  if (!theVia) return;
  theVia->SonLevel = ChosenFromLevel();
  theVia->SonToLevel = ChosenToLevel();
}

std::string TViaDialog::ChosenFromLevel() const {
  return GroupBox3->ChosenLevel(0);
}

std::string TViaDialog::ChosenToLevel() const {
  return GroupBox3->ChosenLevel(1);
}

void TViaDialog::ShowTypeFields() {
  // Array shows the fill factor and %; wall shows thickness, µm and the current ratio with its
  // label; solid hides all six.
  const bool array = btnArray->isChecked();
  const bool wall = btnWallthickness->isChecked();
  Fillfactor->setVisible(array);
  LabelPercent->setVisible(array);
  thickness->setVisible(wall);
  LabelUm->setVisible(wall);
  CurrentRatio->setVisible(wall);
  LabelCR->setVisible(wall);
}

void TViaDialog::btnSolidClick() {
  // initValues calls these too, so each checks its own button before showing the fields.
  btnSolid->setChecked(true);
  ShowTypeFields();
}

void TViaDialog::btnArrayClick() {
  btnArray->setChecked(true);
  ShowTypeFields();
}

void TViaDialog::btnWallthicknessClick() {
  btnWallthickness->setChecked(true);
  ShowTypeFields();
}

void TViaDialog::LayerNameExit() {
  GroupBox3->LayerNameExit();
}

void TViaDialog::ColorButtonClick() {
  Pattern->setIndex(ColorButton->value());
}

void TViaDialog::SigmaRightButtonClick() {
  // A wall via gets only a message; the calculator is for solid and array vias.
  if (btnWallthickness->isChecked()) {
    Prompts().Information(
        this, QStringLiteral("Via conductivity calculator is only available for solid or array "
                             "vias."));
    return;
  }
  // The prefill reads the levels the lists show; nothing is stored before OK.
  TViaCalculator* calculator = calculator_;
  // Without a calculator or a loaded stack-up, the click does nothing.
  if (!calculator || !theStak) return;

  QString length;
  const std::string from = ChosenFromLevel();
  const std::string to = ChosenToLevel();
  // A length is prefilled only for two chosen levels on adjacent faces, using the dielectric of
  // the higher face number; faces 3 and 4 use dielectric 4.
  if (!from.empty() && !to.empty()) {
    const int a = theStak->FaceNumber(from);
    const int b = theStak->FaceNumber(to);
    const model::TDielectric* layer = theStak->GetDielectric(std::max(a, b));
    if (std::abs(a - b) == 1 && layer) {
      const int metals = layer->GetMetalCountOnLevel();
      // With no metal on that level the length is the whole layer; with two or more it stays
      // blank.
      if (metals == 0) {
        length = GeneralText(layer->thickness);
      } else if (metals == 1) {
        const model::TMetal* metal = layer->GetMetalOnLevel(0);
        // A thick block on the lower level shortens the via.
        length = GeneralText(metal->SonMetalType == "ThickMetalModel"
                                 ? layer->thickness - metal->thickness
                                 : layer->thickness);
      }
    }
  }
  // A blank length is written too, clearing an earlier prefill.
  calculator->vialength->setText(length);
  // The conductivity field changes only when the calculator is accepted with a result.
  if (Prompts().ExecDialog(calculator) == QDialog::Accepted && !calculator->Sigma.isEmpty()) {
    Sigma->setText(calculator->Sigma);
  }
}

void TViaDialog::btnOKClick() {
  if (!theVia) return;
  // Fields are stored into a copy first, so a failed conversion leaves the working copy as it was.
  model::TVia typed = *theVia;
  // The thickness field is shown, and counts, for a wall only.
  if (const std::optional<QString> error = fields_.Store(typed, btnWallthickness->isChecked())) {
    // The dialog stays open with the working copy unchanged.
    Prompts().Message(this, QStringLiteral("Property error: ") + *error);
    return;
  }
  *theVia = typed;
  // Takes the typed mapping first, which may name a new entry.
  GroupBox3->StoreMappingsInto(*theVia);
  theVia->MetalName = TypedName(materialname->text());
  // The spin box value is stored as is, not reduced by model::kPatternCycle.
  theVia->color = ColorButton->value();
  // Solid is written as Volume/Solid, array as Array/N/A, wall as Normal/Wall; a via loaded as
  // ThickMetalModel and kept as a wall is written back as Normal.
  if (btnSolid->isChecked()) {
    theVia->SonMetalType = "Volume";
    theVia->voltype = "Solid";
  } else if (btnArray->isChecked()) {
    theVia->SonMetalType = "Array";
    theVia->voltype = "N/A";
  } else if (btnWallthickness->isChecked()) {
    theVia->SonMetalType = "Normal";
    theVia->voltype = "Wall";
  }
  // The levels are read from the lists last, just before accepting.
  evaluateLayers();
  accept();
}

}  // namespace ui
