// Every prefix and every suffix of a good file through the XML and s-expression readers: each
// either fails with an ImportError naming a line of the text, leaving the stack-up as it was, or
// (where the cut took only the XML declaration, a comment or the last line end) reads as the
// whole file does. Cuts fall between any two bytes, inside names and numbers too.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "interchange/import_emxml.h"
#include "interchange/import_error.h"
#include "interchange/import_kicad.h"
#include "model/stak.h"
#include "model/stak_file.h"
#include "model/text_file.h"

namespace {

using Reader = std::function<void(model::Tstak&, const std::string&)>;

struct Outcome {
  std::string whole;  // the native text of the whole file's stack-up
  size_t errors = 0, stackups = 0;
};

void ReadCut(const Reader& read, const std::string& cut, const std::string& where,
             Outcome& outcome) {
  SCOPED_TRACE(where);
  model::Tstak stak;
  stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
  stak.DielectricList[0]->name = "before";
  const size_t lines = static_cast<size_t>(std::count(cut.begin(), cut.end(), '\n')) + 1;
  try {
    read(stak, cut);
  } catch (const interchange::ImportError& e) {
    ++outcome.errors;
    EXPECT_GE(e.line(), 1u) << e.what();
    EXPECT_LE(e.line(), lines) << e.what();
    ASSERT_EQ(stak.DielectricCount(), 1) << e.what();
    EXPECT_EQ(stak.DielectricList[0]->name, "before") << e.what();
    return;
  }
  ++outcome.stackups;
  EXPECT_EQ(model::BuildStakText(stak).Joined("\n"), outcome.whole);
}

void ReadEveryCut(const Reader& read, const std::string& path) {
  const std::string text = model::ReadFileBytes(path);
  ASSERT_GT(text.size(), 100u);
  model::Tstak whole;
  read(whole, text);
  ASSERT_GT(whole.DielectricCount(), 0);
  Outcome prefixes{model::BuildStakText(whole).Joined("\n")}, suffixes{prefixes.whole};
  for (size_t n = 0; n < text.size(); ++n) {
    ReadCut(read, text.substr(0, n), "first " + std::to_string(n) + " bytes", prefixes);
    ReadCut(read, text.substr(n + 1), "from byte " + std::to_string(n + 1), suffixes);
    if (::testing::Test::HasFailure()) return;  // one failing cut tells enough
  }
  // Almost every cut is no stack-up.
  EXPECT_GT(prefixes.errors, text.size() * 9 / 10);
  EXPECT_GT(suffixes.errors, text.size() * 9 / 10);
}

TEST(ReaderCuts, EmXmlPrefixesAndSuffixes) {
  const Reader read = [](model::Tstak& stak, const std::string& text) {
    interchange::ImportEmXml(stak, text, "cut.xml");
  };
  for (const char* name : {"board_two_layer.xml", "ic_backend.xml"}) {
    SCOPED_TRACE(name);
    ReadEveryCut(read, std::string(STAKWISE_TEST_DATA "/emxml/") + name);
  }
}

TEST(ReaderCuts, KicadPrefixesAndSuffixes) {
  const Reader read = [](model::Tstak& stak, const std::string& text) {
    interchange::ImportKicad(stak, text, "cut.kicad_pcb");
  };
  for (const char* name : {"two_layer_masks.kicad_pcb", "four_layer_1p66.kicad_pcb"}) {
    SCOPED_TRACE(name);
    ReadEveryCut(read, std::string(STAKWISE_TEST_DATA "/kicad/") + name);
  }
}

}  // namespace
