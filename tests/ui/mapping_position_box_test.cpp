#include "ui/dialogs/mapping_position_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

#include "dialog_test_support.h"
#include "model/stak.h"

namespace {

using dialog_test::Leave;

// A typed Cadence layer is announced (the dialogs name a new entry after it) whether the
// field is left or OK takes it unleft; the other kinds and an empty field are not.
TEST(MappingPositionBox, ATypedCadenceLayerIsAnnouncedWhenLeftOrStored) {
  struct Case {
    int choice;
    const char* typed;
    bool leave;  // else stored into an entry without leaving the field
    const char* announced;
  };
  const Case cases[] = {
      {0, "M1", true, "M1"},   {0, "M1 top", false, "M1 top"}, {0, "", true, nullptr},
      {0, "", false, nullptr}, {1, "31;0", true, nullptr},     {2, "COPPER", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.choice) + " " + c.typed);
    ui::MappingPositionBox box(nullptr, {});
    model::TMetal metal;
    box.LoadMappingsOf(metal);
    QSignalSpy spy(&box, &ui::MappingPositionBox::CadenceLayerNamed);
    box.LayerChoiceBox->setCurrentIndex(c.choice);
    box.LayerName->setText(c.typed);
    if (c.leave) {
      Leave(box.LayerName);
    } else {
      box.StoreMappingsInto(metal);
    }
    ASSERT_EQ(spy.size(), c.announced ? 1 : 0);
    if (c.announced) {
      EXPECT_EQ(spy[0][0].toString(), c.announced);
    }
  }
}

// The bottom face of the last dielectric is one item, GND, whether the entry names it by its
// number or as GND; an untouched list gives the level back as it was written.
TEST(MappingPositionBox, TheBottomFaceIsOneItem) {
  model::Tstak stak;
  for (const char* name : {"Air", "Core", "Prepreg"}) {
    auto d = model::TDielectric::CreateFromScratch();
    d->name = name;
    stak.DielectricList.push_back(std::move(d));
  }
  ui::MappingPositionBox::Layout layout;
  layout.levels = {{QStringLiteral("Level"), {}}};
  ui::MappingPositionBox box(nullptr, layout);
  const std::vector<std::string> written = {"2", "GND", "1", "TOP"};
  for (const std::string& level : written) {
    SCOPED_TRACE(level);
    box.LoadLevels(stak, {level});
    QComboBox* list = box.LevelBox(0);
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    EXPECT_EQ(items, (QStringList{"", "TOP", "0:  Air", "1:  Core", "GND"}));
    const bool bottom = level == "2" || level == "GND";
    EXPECT_EQ(list->currentText(),
              bottom ? QStringLiteral("GND") : list->itemText(list->currentIndex()));
    EXPECT_EQ(box.ChosenLevel(0), level);
    if (level == "1") {
      list->setCurrentIndex(list->count() - 1);
      EXPECT_EQ(box.ChosenLevel(0), "GND");
    }
  }
}

}  // namespace
