#include "ui/mapping_position_box.h"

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

}  // namespace
