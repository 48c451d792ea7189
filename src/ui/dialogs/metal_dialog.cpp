/*
 * Builds the metal properties dialog and runs it on a copy of one metal. Edit calls initValues,
 * which fills the mapping group, the bound number fields, the sheet resistance and the level list
 * from the metal and the stack-up, then runs the dialog modally; the copy comes back only if
 * btnOKClick accepts. Conductivity and sheet resistance are kept in step by the event filter when
 * a field is left: thickness or sigma rewrites the resistance, and the resistance rewrites sigma
 * or, for a metal given by its Rdc, rdc_. rdc_ is the dialog's own copy of Rdc and reaches the
 * metal only on OK.
 */
#include "ui/dialogs/metal_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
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
#include "ui/frame/user_prompts.h"

namespace ui {

namespace {

// Four significant digits in engineering form, as ConductivityFieldText writes a conductivity.
QString EngText(double value) {
  return QString::fromStdString(model::FloatToEng(value, 4, true));
}

// The field's mOhm/sq by the model's one rule: "0" for a lossless metal, "INF" for one that
// conducts nothing.
QString ResistanceText(double rdc, double sigma, double thickness) {
  // A throwaway metal lets model::SheetResistance apply its own rule instead of a copy of its
  // formula here.
  model::TMetal m;
  m.Rdc = rdc;
  m.sigma = sigma;
  m.thickness = thickness;
  const double r = model::SheetResistance(m);
  if (r == 0) return QStringLiteral("0");
  if (!std::isfinite(r)) return QStringLiteral("INF");
  // The model's ohms per square are shown in mOhm/sq: 0.025 becomes 25.
  return RoundedText(r * 1000);
}

}  // namespace

TMetalDialog::TMetalDialog(QWidget* parent) : QDialog(parent) {
  SetupFixedDialog(this, QStringLiteral("Metal Properties"), 419, 517);

  MappingPositionBox::Layout mapping;
  // One level row, since a metal lies on one level; a metal on no level selects no item rather
  // than (none).
  mapping.levels = {{QStringLiteral("Position in stackup"), QPoint(20, 58)}};
  mapping.items = MappingPositionBox::LevelItems::DielectricNames;
  mapping.blankItem = QStringLiteral("(none)");
  mapping.unplacedShowsBlank = false;
  GroupBox3 = new MappingPositionBox(this, mapping);
  GroupBox3->move(16, 16);
  // These pointers alias the group's own controls; the group owns them.
  LayerChoiceBox = GroupBox3->LayerChoiceBox;
  LayerName = GroupBox3->LayerName;
  LayerBox = GroupBox3->LevelBox(0);

  GroupBox1 = PlaceGroupBox(this, QStringLiteral("Metal "), 16, 128, 385, 201);
  PlaceLabel(GroupBox1, QStringLiteral("Material name"), 32, 32);
  materialname = PlaceEdit(GroupBox1, 160, 24, 137, 24);
  auto* Bevel1 = new QFrame(GroupBox1);
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Bevel1->setGeometry(303, 24, 26, 24);
  // The swatch sits one pixel inside the sunken frame, and the spin box beside it picks the
  // pattern index it shows.
  Pattern = new TPatternSwatch(GroupBox1);
  Pattern->move(304, 25);
  ColorButton = new QSpinBox(GroupBox1);
  ColorButton->setRange(0, kHighestColorIndex);
  ColorButton->setGeometry(328, 24, 16, 24);
  PlaceLabel(GroupBox1, QStringLiteral("Thickness"), 32, 64);
  thickness = PlaceEdit(GroupBox1, 160, 56, 137, 24);
  PlaceLabel(GroupBox1, QStringLiteral("µm"), 304, 64);
  ConductivityButton = PlaceRadio(GroupBox1, QStringLiteral("Conductivity"), 32, 88);
  ConductivityButton->setChecked(true);
  sigma = PlaceEdit(GroupBox1, 160, 88, 137, 24);
  PlaceLabel(GroupBox1, QStringLiteral("S/m"), 304, 96);
  ResistanceButton = PlaceRadio(GroupBox1, QStringLiteral("Resistance"), 32, 120);
  resistance = PlaceEdit(GroupBox1, 160, 120, 137, 24);
  resistance->setEnabled(false);
  PlaceLabel(GroupBox1, QStringLiteral("mOhm/sq"), 304, 128);
  LabelCR = PlaceLabel(GroupBox1, QStringLiteral("Current ratio"), 32, 160);
  CurrentRatio = PlaceEdit(GroupBox1, 160, 152, 137, 24);

  GroupBox2 = PlaceGroupBox(this, QStringLiteral("Meshing "), 16, 344, 385, 105);
  PlaceLabel(GroupBox2, QStringLiteral("Metal model"), 40, 33);
  MetalModel = new QComboBox(GroupBox2);
  MetalModel->setEditable(true);
  MetalModel->setInsertPolicy(QComboBox::NoInsert);
  MetalModel->addItems({QStringLiteral("ThickMetalModel"), QStringLiteral("Normal")});
  MetalModel->setGeometry(159, 32, 169, 24);
  PlaceLabel(GroupBox2, QStringLiteral("Filltype"), 40, 67);
  Meshing = new QComboBox(GroupBox2);
  Meshing->setEditable(true);
  Meshing->setInsertPolicy(QComboBox::NoInsert);
  Meshing->addItems(
      {QStringLiteral("Default"), QStringLiteral("Conformal"), QStringLiteral("Staircase")});
  Meshing->setGeometry(159, 64, 169, 24);

  btnOK = PlaceButton(this, QStringLiteral("OK"), 170, 460);
  btnOK->setDefault(true);
  Button2 = PlaceButton(this, QStringLiteral("Cancel"), 289, 460);
  ApplyDialogFonts(this);

  connect(btnOK, &QPushButton::clicked, this, &TMetalDialog::btnOKClick);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(ConductivityButton, &QRadioButton::clicked, this, &TMetalDialog::ConductivityButtonClick);
  connect(ResistanceButton, &QRadioButton::clicked, this, &TMetalDialog::ConductivityButtonClick);
  connect(MetalModel, &QComboBox::currentTextChanged, this, &TMetalDialog::MetalModelChange);
  connect(Meshing, &QComboBox::currentTextChanged, this, &TMetalDialog::MetalModelChange);
  connect(GroupBox3, &MappingPositionBox::CadenceLayerNamed, this, [this](const QString& name) {
    // A new metal takes its layer name.
    if (materialname->text() == QStringLiteral("NewMetal")) materialname->setText(name);
  });
  // Each change of the index repaints the swatch at once.
  connect(ColorButton, &QSpinBox::valueChanged, this, &TMetalDialog::ColorButtonClick);
  fields_.Bind(thickness, &model::TMetal::thickness);
  fields_.Bind(sigma, &model::TMetal::sigma);
  fields_.Bind(CurrentRatio, &model::TMetal::currentRatio);
  // The resistance field is not bound: it reaches the metal only as the sigma or rdc_ that leaving
  // it sets.
  for (QLineEdit* edit : {thickness, sigma, resistance, CurrentRatio}) {
    edit->installEventFilter(this);
  }
  // Shows the swatch of the spin box's starting value before any metal is loaded.
  ColorButtonClick();
}

bool TMetalDialog::eventFilter(QObject* watched, QEvent* event) {
  if (IsFieldLeave(event)) {
    // Thickness and sigma both enter the sheet resistance, so leaving either recomputes it.
    if (watched == thickness || watched == sigma) sigmaChange();
    // Leaving the current ratio field also reruns the resistance conversion.
    if (watched == resistance || watched == CurrentRatio) resistanceChange();
  }
  return QDialog::eventFilter(watched, event);
}

std::optional<model::TMetal> TMetalDialog::Edit(const model::TMetal& metal,
                                                const model::Tstak& stak) {
  initValues(metal, stak);
  if (Prompts().ExecDialog(this) != QDialog::Accepted) return std::nullopt;
  return edited_;
}

void TMetalDialog::initValues(const model::TMetal& metal, const model::Tstak& stak) {
  edited_ = metal;
  // theMetal points into edited_; btnOKClick writes through it.
  theMetal = &*edited_;
  const model::TMetal* aMetal = theMetal;
  GroupBox3->LoadMappingsOf(*aMetal);

  materialname->setText(QString::fromStdString(aMetal->MetalName));
  fields_.Load(*aMetal);
  MetalModel->setEditText(QString::fromStdString(aMetal->SonMetalType));

  rdc_ = aMetal->Rdc;
  resistance->setText(ResistanceText(rdc_, aMetal->sigma, aMetal->thickness));

  // The metal's single level fills the one level list.
  GroupBox3->LoadLevels(stak, {aMetal->SonLevel});

  Meshing->setEditText(QString::fromStdString(aMetal->filltype));
  // Called directly so the current-ratio row matches the loaded model even when setEditText leaves
  // the text unchanged and no change signal fires.
  MetalModelChange();
  ColorButton->setValue(aMetal->color % model::kPatternCycle);
  // setValue signals only a change, so the swatch is set here for an unchanged value too.
  ColorButtonClick();
  LayerName->setFocus();
}

void TMetalDialog::ConductivityButtonClick() {
  sigma->setEnabled(ConductivityButton->isChecked());
  resistance->setEnabled(ResistanceButton->isChecked());
}

void TMetalDialog::sigmaChange() {
  try {
    // Both fields are parsed anew and rdc_ is passed along, so the model rule decides which
    // counts; a metal given by sigma, 5e7 S/m at 2 µm, is 0.01 Ohm/sq, shown as 10.
    resistance->setText(ResistanceText(rdc_, ParseField(sigma), ParseField(thickness)));
  } catch (const model::ECannotConvert&) {
    resistance->setText(QStringLiteral("invalid"));
  }
}

void TMetalDialog::resistanceChange() {
  try {
    // INF is tested first because ParseField would give 1e20, not an infinite resistance.
    const double r = IsInfText(resistance) ? HUGE_VAL : ParseField(resistance);
    if (rdc_ > 0) {
      // A metal given by its Rdc: the field is that Rdc, and the conductivity stays.
      if (r > 0 && std::isfinite(r)) {
        rdc_ = r / 1000;
      } else {
        resistance->setText(QStringLiteral("invalid"));
      }
      return;
    }
    if (!std::isfinite(r)) {
      // An infinite resistance means no conductivity.
      sigma->setText(QStringLiteral("0"));
      return;
    }
    const double t = ParseField(thickness);
    // A resistance below 1e-19 counts as zero, which is a lossless metal.
    if (r < 1e-19) {
      sigma->setText(QStringLiteral("INF"));
    } else if (t <= 1e-19) {
      // No conductivity gives a finite sheet resistance to a sheet without thickness.
      sigma->setText(QStringLiteral("invalid"));
    } else {
      // From mOhm/sq and µm: 25 mOhm/sq at 2 µm gives 1e9 / (25 * 2) = 2e7 S/m.
      sigma->setText(EngText(1e9 / (r * t)));
    }
  } catch (const model::ECannotConvert&) {
    sigma->setText(QStringLiteral("invalid"));
  }
}

void TMetalDialog::MetalModelChange() {
  // Only the Normal model shows the current-ratio row; the hidden field stays bound, so OK still
  // parses it.
  const bool normal = MetalModel->currentText() == QStringLiteral("Normal");
  LabelCR->setVisible(normal);
  CurrentRatio->setVisible(normal);
}

void TMetalDialog::LayerNameExit() {
  GroupBox3->LayerNameExit();
}

void TMetalDialog::ColorButtonClick() {
  Pattern->setIndex(ColorButton->value());
}

void TMetalDialog::btnOKClick() {
  if (!theMetal) return;
  // Store fills a copy, so a bad number leaves the working copy as it was.
  model::TMetal typed = *theMetal;
  if (const std::optional<QString> error = fields_.Store(typed)) {
    Prompts().Message(this, QStringLiteral("Property error: ") + *error);
    return;
  }
  *theMetal = typed;
  // Takes the typed mapping first, which may name a new entry.
  GroupBox3->StoreMappingsInto(*theMetal);
  // rdc_ is the Rdc as loaded, or as set when the resistance field was last left.
  theMetal->Rdc = rdc_;
  theMetal->MetalName = TypedName(materialname->text());
  // The spin box index is stored, so a loaded color is kept only as reduced modulo
  // model::kPatternCycle.
  theMetal->color = ColorButton->value();
  theMetal->SonLevel = GroupBox3->ChosenLevel(0);
  const QString fill = Meshing->currentText();
  // A typed Filltype outside the three listed is ignored and the metal keeps its old one, while
  // the metal model is stored as typed.
  if (fill == QStringLiteral("Default") || fill == QStringLiteral("Conformal") ||
      fill == QStringLiteral("Staircase")) {
    theMetal->filltype = fill.toStdString();
  }
  theMetal->SonMetalType = TypedMapping(MetalModel->currentText());
  accept();
}

}  // namespace ui
