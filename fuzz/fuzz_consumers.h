// What every reader's result goes through after a read: dependencies, the native writer, the
// table texts, the Sonnet, layer-map and HTML writers and the cross-section layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/cross_section.h"
#include "drawing/svg_writer.h"
#include "interchange/load_report_support.h"
#include "interchange/write_html.h"
#include "interchange/write_son.h"
#include "model/findings.h"
#include "model/stak.h"
#include "model/stak_file.h"
#include "model/stak_names.h"
#include "model/stak_tables.h"
#include "model/text_file.h"
#include "model/utf8.h"

namespace fuzz {

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Decoded lines of the bytes, as the readers get them from a file.
inline model::TextLines Lines(std::string_view bytes, model::TextEncoding& encoding) {
  return model::TextLines::FromText(model::DecodeText(bytes, encoding));
}

using test_support::StackUpText;

// A reader's report names a line, or none, for every entry it read.
inline bool LinesFitEntries(const model::Tstak& stak, const model::LoadReport& report) {
  return report.lines.dielectrics.size() == stak.DielectricList.size() &&
         report.lines.metals.size() == stak.MetalList.size() &&
         report.lines.vias.size() == stak.ViaList.size();
}

inline void ConsumeStak(model::Tstak& stak, model::TextEncoding encoding) {
  stak.SetDependencies();
  model::DielectricTableText(stak);
  model::MetalTableText(stak);
  model::ViaTableText(stak);

  model::TextLines rebuilt = model::BuildStakText(stak);
  // Whatever the model holds, the native text is lines of UTF-8 without control characters.
  for (std::string_view line : rebuilt) {
    if (model::HasControlCharacters(line) ||
        model::utf8::FirstMalformed(line) != std::string_view::npos)
      __builtin_trap();
  }
  model::TextEncoding used;
  model::EncodeText(rebuilt.Joined(), encoding, used);

  for (int version : {12, 13}) {
    model::TextLines son;
    interchange::WriteSon(stak, son, version);
    model::EncodeText(son.Joined(), interchange::kSonFileEncoding, used);
  }
  model::TextLines map;
  interchange::WriteLay(stak, map);
  map.clear();
  interchange::WriteLyr(stak, map);
  model::TextLines html;
  interchange::WriteHTML(stak, html, "/fuzz/input.html");
  model::EncodeText(html.Joined(), interchange::kHtmlFileEncoding, used);

  // The three display modes with the editor's default limits, on a few surface sizes
  // (the tiny ones squeeze every slot to nothing).
  struct Surface {
    int width, height;
  };
  for (int mode :
       {drawing::kFixedMode, drawing::kProportionalMode, drawing::kSemiProportionalMode}) {
    drawing::SetDisplaySettings(stak, mode, 0.01, 5);
    stak.SetDependencies();
    for (Surface s : {Surface{900, 700}, Surface{1, 1}, Surface{37, 4000}}) {
      drawing::DrawOptions options;
      options.width = s.width;
      options.height = s.height;
      options.metalLoss =
          mode == drawing::kFixedMode ? drawing::kShowConductivity : drawing::kShowResistance;
      const drawing::Scene scene = drawing::DrawStackup(stak, options);
      if (s.width == 900) drawing::SceneToSvg(scene);
    }
  }
}

}  // namespace fuzz
