#include "interchange/format_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/text_file.h"
#include "test_support.h"

using namespace interchange;

TEST(FormatRegistry, ChooseReaderTakesTheFileNamesOwnExtensionInAnyLetterCase) {
  struct Case {
    const char* name;
    const char* id;  // nullptr: no reader
  } cases[] = {
      {"/a/layout.stak", "stak"},
      {"LAYOUT.STAK", "stak"},
      {"layout.stak.bak", nullptr},
      {"x.slm.son", "son"},
      {"coupler.stakeholder.son", "son"},
      {"designs.stak/coupler.son", "son"},
      {"designs.son/readme", nullptr},
      {"B.Kicad_Pcb", "kicad"},
      {"x.son", "son"},
      {"x.txt", nullptr},
      {"x.lay", nullptr},  // written only
      {"noext", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Format* format = ChooseReader(c.name);
    if (!c.id) {
      EXPECT_EQ(format, nullptr);
    } else {
      ASSERT_NE(format, nullptr);
      EXPECT_EQ(format->id, c.id);
    }
  }
}

TEST(FormatRegistry, ChooseWriterTakesTheLastExtensionInAnyLetterCase) {
  struct Case {
    const char* path;
    const char* id;
  } cases[] = {
      {"out.stak", "stak"}, {"OUT.SON", "son"},    {"a.b/c.lay", "lay"},
      {"c.LYR", "lyr"},     {"page.html", "html"}, {"x.son.txt", nullptr},
      {"noext", nullptr},   {"a.son/b", nullptr},  {"in.slm", nullptr},  // read only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Format* format = ChooseWriter(c.path);
    if (!c.id) {
      EXPECT_EQ(format, nullptr);
    } else {
      ASSERT_NE(format, nullptr);
      EXPECT_EQ(format->id, c.id);
    }
  }
}

TEST(FormatRegistry, DialogFiltersKeepTheEditorsTextsAndAddNewFormatsAtTheEnd) {
  struct Case {
    FileDialog dialog;
    std::string start;
  } cases[] = {
      {FileDialog::Open,
       "Sonnet material files |*.stak|Sonnet models |*.son|Agilent substrate files|*.slm"},
      {FileDialog::Import, "Agilent substrate file|*.slm|Sonnet project|*.son"},
      {FileDialog::Export,
       "Sonnet 13.52 project |*.son|Sonnet 12.52 project |*.son|GDSII layer mapping|*.lay|DXF "
       "layer mapping|*.lyr|Documentation|*.html"},
  };
  for (const Case& c : cases) {
    const std::string filter = DialogFilter(c.dialog);
    EXPECT_EQ(filter.substr(0, c.start.size()), c.start);
  }
  const auto exports = DialogChoices(FileDialog::Export);
  ASSERT_GE(exports.size(), 5u);
  EXPECT_EQ(exports[0].variant, 13);
  EXPECT_EQ(exports[1].variant, 12);
}

TEST(FormatRegistry, EveryFormatIsConsistent) {
  std::set<std::string_view> ids;
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.id);
    EXPECT_TRUE(ids.insert(format.id).second);
    EXPECT_TRUE(format.read || format.write);
    ASSERT_FALSE(format.extensions.empty());
    for (std::string_view ext : format.extensions) {
      EXPECT_EQ(ext.front(), '.');
      EXPECT_EQ(ChooseWriter(std::string("x") + std::string(ext)),
                format.write ? &format : nullptr);
    }
    for (const DialogEntry& entry : format.dialogEntries) {
      // Only readers are opened and only other formats' writers are exported to.
      if (entry.dialog == FileDialog::Export) {
        EXPECT_TRUE(format.write && !format.native) << entry.label;
      } else {
        EXPECT_TRUE(format.read) << entry.label;
      }
    }
    EXPECT_EQ(&FormatById(format.id), &format);
  }
  EXPECT_THROW(FormatById("nope"), std::out_of_range);
}

TEST(FormatRegistry, WriteStackupFileWritesExactlyThePathOrNothing) {
  test_support::TempDir dir;
  model::Tstak stak;
  auto d = model::TDielectric::CreateFromScratch();
  d->thickness = 100;
  stak.DielectricList.push_back(std::move(d));
  WriteOptions options;
  const std::string native = dir.file("x.data");
  WriteResult written = WriteStackupFile(FormatById("stak"), stak, native, options);
  EXPECT_EQ(written.lines.size(), 1u);
  EXPECT_EQ(test_support::ReadBytes(native), "DIEL 100 1 1 0 0 0 \"new\"\r\n");
  // Nothing to map: refused before anything is written.
  EXPECT_THROW(WriteStackupFile(FormatById("lay"), stak, dir.file("x.lay"), options),
               ExportRefused);
  EXPECT_EQ(dir.count(), 1u);
}
