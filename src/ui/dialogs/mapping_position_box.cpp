/*
 * Builds the mapping-and-position group shared by the metal and via dialogs, and turns its
 * controls back into entry values. The group keeps three mapping strings; the field shows the one
 * the first list picks, LayerChoiceBoxChange copies it into the field and LayerNameExit copies the
 * field back when it is left. LoadLevels fills each level list from the stack-up and remembers
 * what it selected, and ChosenLevel turns a list's item back into level text, giving the loaded
 * text back unchanged when the item was not touched.
 */
#include "ui/dialogs/mapping_position_box.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "model/stak_tables.h"
#include "ui/dialogs/dialog_layout.h"

namespace ui {

MappingPositionBox::MappingPositionBox(QWidget* parent, Layout layout)
    : QGroupBox(QStringLiteral("Mapping and position "), parent), layout_(std::move(layout)) {
  // The height grows 32 pixels per level list: one list gives 65 + 32 = 97 pixels.
  resize(385, 65 + 32 * static_cast<int>(layout_.levels.size()));
  LayerChoiceBox = new QComboBox(this);
  LayerChoiceBox->setGeometry(20, 25, 125, 24);
  LayerChoiceBox->addItems({QStringLiteral("Cadence layer"), QStringLiteral("GDSII layer"),
                            QStringLiteral("DXF layer")});
  LayerName = PlaceEdit(this, 160, 25, 201, 24);
  if (!layout_.mappingTip.isEmpty()) LayerName->setToolTip(layout_.mappingTip);
  if (!layout_.positionCaption.isEmpty()) {
    PlaceLabel(this, layout_.positionCaption, layout_.positionCaptionAt.x(),
               layout_.positionCaptionAt.y());
  }
  int y = 56;
  for (const LevelRow& row : layout_.levels) {
    if (!row.caption.isEmpty()) PlaceLabel(this, row.caption, row.captionAt.x(), row.captionAt.y());
    auto* box = new QComboBox(this);
    box->setGeometry(160, y, 201, 24);
    levelBoxes_.push_back(box);
    y += 32;
  }

  // Switching the mapping kind reloads the field from the stored string of the new kind.
  connect(LayerChoiceBox, &QComboBox::currentIndexChanged, this,
          &MappingPositionBox::LayerChoiceBoxChange);
  LayerName->installEventFilter(this);
}

bool MappingPositionBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LayerName && IsFieldLeave(event)) LayerNameExit();
  return QGroupBox::eventFilter(watched, event);
}

QString& MappingPositionBox::SelectedMapping() {
  // The indices follow the addItems order (0 Cadence, 1 GDSII, 2 DXF); any other index, -1
  // included, falls to Cadence. A reference is returned so LayerNameExit can assign through it.
  switch (LayerChoiceBox->currentIndex()) {
    case 1:
      return gdsLayer_;
    case 2:
      return dxfLayer_;
    default:
      return cadenceLayer_;
  }
}

void MappingPositionBox::LoadMappings(const std::string& cadence, const std::string& gds,
                                      const std::string& dxf) {
  cadenceLayer_ = QString::fromStdString(cadence);
  dxfLayer_ = QString::fromStdString(dxf);
  gdsLayer_ = QString::fromStdString(gds);
  LayerChoiceBoxChange();
}

void MappingPositionBox::LoadLevels(const model::Tstak& stak,
                                    const std::vector<std::string>& levels) {
  // Every level an entry may lie on has its item, the two faces of the stack included, so an
  // unchanged dialog leaves the levels as they were.
  const bool dielectricNames = layout_.items == LevelItems::DielectricNames;
  const int count = stak.DielectricCount();
  for (QComboBox* box : levelBoxes_) {
    box->clear();
    // Item layout: 0 blank, 1 TOP, then levels 0 to count-2 at items 2 to count, and GND last at
    // item count+1.
    box->addItem(layout_.blankItem);
    box->addItem(QStringLiteral("TOP"));
    // The bottom face of the last dielectric is GND: it gets that one item.
    for (int i = 0; i + 1 < count; ++i) {
      box->addItem(dielectricNames
                       ? QString::number(i) + QStringLiteral(":  ") +
                             QString::fromStdString(stak.GetDielectric(i)->name)
                       : QString::fromStdString(model::LevelText(stak, std::to_string(i))));
    }
    box->addItem(dielectricNames ? QStringLiteral("GND")
                                 : QString::fromStdString(model::LevelText(stak, "GND")));
  }
  const int firstShown = layout_.unplacedShowsBlank ? 0 : 1;
  loaded_.assign(levelBoxes_.size(), {-1, {}});
  for (size_t row = 0; row < levelBoxes_.size() && row < levels.size(); ++row) {
    QComboBox* box = levelBoxes_[row];
    // An empty or unreadable level is number -2; the bottom face, by number or as GND, is the
    // last item.
    const int number = stak.LayerStringToNumber(levels[row]);
    // Levels count-1 and count both name the bottom face and go to the last item. With 4
    // dielectrics: level 1 gives item 3, level 3 or 4 gives item 5, and an empty level (-2) gives
    // item 0.
    const int item =
        count > 0 && number >= count - 1 && number <= count ? box->count() - 1 : number + 2;
    // An item outside the list, or the blank item when unplacedShowsBlank is false, leaves the
    // list with no item selected.
    box->setCurrentIndex(item >= firstShown && item < box->count() ? item : -1);
    loaded_[row] = {box->currentIndex(), levels[row]};
  }
}

std::string MappingPositionBox::ChosenLevel(int row) const {
  const QComboBox* box = LevelBox(row);
  const int item = box->currentIndex();
  const size_t r = static_cast<size_t>(row);
  // Item must be above 0, so a list showing nothing or the blank item never returns the loaded
  // text.
  if (r < loaded_.size() && item > 0 && item == loaded_[r].first) return loaded_[r].second;
  if (item <= 0) return {};
  if (item == 1) return "TOP";
  // Tested before the number case because the last item is GND; with 4 dielectrics, items 2 to 4
  // give "0" to "2" and item 5 gives GND.
  if (item == box->count() - 1) return "GND";
  return std::to_string(item - 2);
}

void MappingPositionBox::LayerChoiceBoxChange() {
  LayerName->setText(SelectedMapping());
}

void MappingPositionBox::LayerNameExit() {
  SelectedMapping() = LayerName->text();
  // Only a non-empty Cadence name is announced; the metal dialog uses it to name a new metal.
  if (LayerChoiceBox->currentIndex() == 0 && !LayerName->text().isEmpty()) {
    emit CadenceLayerNamed(LayerName->text());
  }
}

void MappingPositionBox::FillCadenceLayer() {
  // An existing Cadence layer is kept; otherwise GDSII layer 5 gives GDS5, and the DXF layer is
  // used only when there is no GDSII one.
  if (!cadenceLayer_.isEmpty()) return;
  if (!gdsLayer_.isEmpty()) {
    cadenceLayer_ = QStringLiteral("GDS") + gdsLayer_;
  } else if (!dxfLayer_.isEmpty()) {
    cadenceLayer_ = dxfLayer_;
  }
}

}  // namespace ui
