// Cell texts of the document window's dielectric, metal and via tables, shared with the CLI.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/stak.h"

namespace model {

// The tables have a fixed number of rows: a header row and at most 254 entries.
inline constexpr int kTableRowCount = 255;

struct TableText {
  std::vector<int> columnWidths;               // initial widths in pixels; 0 = hidden
  std::vector<std::vector<std::string>> rows;  // row 0 is the header; one row per shown entry
  bool IsHidden(size_t column) const { return columnWidths[column] == 0; }
};

// Each expects SetDependencies to have run on the stack-up.
TableText DielectricTableText(const Tstak& stak);
TableText MetalTableText(const Tstak& stak);
TableText ViaTableText(const Tstak& stak);

// Appends the column "z [µm]": the header, then texts[i] on the row of entry i (rows past the
// texts get empty text).
void AppendZColumn(TableText& table, const std::vector<std::string>& texts);

// The names of the metals on face k, blank-separated: each metal's layer name, or its material
// where it has none. Needs SetDependencies.
std::string FaceNames(const Tstak& stak, int k);
// A level as every table and dialog shows it: "TOP", "2", "0 (L1_TOP L1_RES)", "GND (L4_BOT)":
// the layer names of the metals on its face, a thick metal that fills its layer marked "bot";
// a face without metals names the blocks from below whose top it is, marked "top". Needs
// SetDependencies.
std::string LevelText(const Tstak& stak, std::string_view level);

// Sheet resistance text of a metal: "Lossless", "1.2 mOhm/sq" or "INF Ohm/sq".
std::string SheetResistanceText(const TMetal& metal);
// Conductivity in the tables: exponent form with 3 digits, or "INF".
std::string ConductivityCellText(double sigma);

}  // namespace model
