// The "Mapping and position" group of the metal and via dialogs: one field edits the entry's
// Cadence, GDSII or DXF layer mapping (a list chooses which), and one list per level the entry
// touches chooses its place in the stack-up.
#pragma once

#include <QGroupBox>
#include <QPoint>
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "model/stak.h"
#include "ui/dialogs/typed_name.h"

class QComboBox;
class QEvent;
class QLineEdit;

namespace ui {

class MappingPositionBox : public QGroupBox {
  Q_OBJECT

 public:
  struct LevelRow {
    QString caption;  // placed left of the list
    QPoint captionAt;
  };
  // How a level list names its items.
  enum class LevelItems {
    DielectricNames,  // "2:  Oxide": the number and the dielectric whose bottom face it is
    LevelTexts,       // the tables' level text, which names the metals on it
  };
  // What differs between the dialogs that use the group.
  struct Layout {
    QString mappingTip;  // tooltip of the mapping field
    // A caption for all the level lists together, none when empty.
    QString positionCaption;
    QPoint positionCaptionAt;
    std::vector<LevelRow> levels;  // one list per level, 32 pixels apart
    LevelItems items = LevelItems::DielectricNames;
    QString blankItem;  // the first item, which places the entry nowhere
    // Whether an entry on no level (or an unreadable one) shows the blank item or no item.
    bool unplacedShowsBlank = false;
  };

  MappingPositionBox(QWidget* parent, Layout layout);

  // The three mappings the field edits, shown for the chosen kind.
  void LoadMappings(const std::string& cadence, const std::string& gds, const std::string& dxf);
  // Fills the level lists from the stack-up and selects the given levels, one per list.
  void LoadLevels(const model::Tstak& stak, const std::vector<std::string>& levels);
  template <class Entry>
  void LoadMappingsOf(const Entry& entry) {
    LoadMappings(entry.LayerName, entry.GDSLayer, entry.DXFLayer);
  }
  // Stores the typed field, then the mappings as the file takes them; an entry without a
  // Cadence layer takes "GDS" and its GDSII layer, or else its DXF layer.
  template <class Entry>
  void StoreMappingsInto(Entry& entry) {
    LayerNameExit();
    FillCadenceLayer();
    entry.LayerName = TypedName(cadenceLayer_);
    entry.DXFLayer = TypedMapping(dxfLayer_);
    entry.GDSLayer = TypedMapping(gdsLayer_);
  }

  // The level text the list of the given row shows now: "" for none, "TOP", "GND" or a number.
  std::string ChosenLevel(int row) const;
  QComboBox* LevelBox(int row) const { return levelBoxes_.at(static_cast<size_t>(row)); }

  // Shows the mapping of the chosen kind in the field.
  void LayerChoiceBoxChange();
  // Keeps what the field holds as the mapping of the chosen kind.
  void LayerNameExit();

  QComboBox* LayerChoiceBox;
  QLineEdit* LayerName;

 signals:
  // The field was left (or OK taken) with a Cadence layer name in it.
  void CadenceLayerNamed(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString& SelectedMapping();
  void FillCadenceLayer();

  Layout layout_;
  std::vector<QComboBox*> levelBoxes_;
  // Each list's level as loaded, with its item: an untouched list gives the level back as
  // it was written ("3" stays "3" though its item reads GND).
  std::vector<std::pair<int, std::string>> loaded_;
  QString cadenceLayer_;
  QString gdsLayer_;
  QString dxfLayer_;
};

}  // namespace ui
