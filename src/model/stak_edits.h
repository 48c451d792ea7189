// The edit operations of a stack-up: add, remove, move and replace entries, insert and remove
// dielectrics, and the in-place edit of one table cell. Each takes the stack-up and returns
// what it did; the document applies them as undo steps and the window only shows the result.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/findings.h"
#include "model/stak.h"

namespace model {

// The kind of entry an edit is about (an entry by its list and position is EntryRef).
using EntryKind = EntryRef::Kind;

struct EditResult {
  bool changed = false;
  std::string error;  // for the user; empty when there is nothing to tell
  EntryRef entry;     // the entry the edit was about (to select it afterwards)
};

// Colour index of a metal or via about to be added: from (count + 1) and (count + 37), modulo
// the palette's 54, the first that no metal or via has yet; that start when all are taken.
int NewMetalColor(const Tstak& stak);
int NewViaColor(const Tstak& stak);

// A name typed by the user, made safe for the native file: blanks and double quotes become "_".
std::string TypedNameText(std::string_view text);

EditResult AddMetal(Tstak& stak, const TMetal& metal);
EditResult AddVia(Tstak& stak, const TVia& via);
// Out-of-range positions change nothing.
EditResult RemoveMetal(Tstak& stak, int index);
EditResult RemoveVia(Tstak& stak, int index);
// Exchanges the entry with its neighbour `delta` places away (list order only).
EditResult MoveMetal(Tstak& stak, int index, int delta);
EditResult MoveVia(Tstak& stak, int index, int delta);
// Takes every stored field of the given entry; the derived ones are recomputed later.
EditResult ReplaceMetal(Tstak& stak, int index, const TMetal& metal);
EditResult ReplaceVia(Tstak& stak, int index, const TVia& via);
EditResult ReplaceDielectric(Tstak& stak, int index, const TDielectric& dielectric);
// Insert at 0..count with the levels renumbered; any other position is refused.
EditResult InsertDielectric(Tstak& stak, int index, const TDielectric& dielectric);
EditResult RemoveDielectric(Tstak& stak, int index);

// The table cells that can be typed into, by table and column (as in stak_tables.h).
enum class CellField {
  DielectricThickness,
  DielectricName,
  DielectricErel,
  DielectricSigma,
  DielectricMrel,
  DielectricTane,
  DielectricTanm,
  MetalThickness,
  MetalSigma,
  ViaSigma,
};

std::optional<CellField> EditableCell(EntryKind table, int column);
// Name of the step that edits the cell ("Edit thickness").
std::string CellStepName(CellField field);
// The value as it is typed: the exact number (or "INF") rather than the table's rounded text.
std::string CellEditText(const Tstak& stak, int index, CellField field);
// Checks the text as the entry's property dialog checks it; on failure the error is
// "Property error: ", the field and its entry, and why; the entry keeps its value.
EditResult SetCell(Tstak& stak, int index, CellField field, std::string_view text);

// Why a value cannot be a thickness (below 0, or not a number), for "Property error: ";
// empty when it can.
std::string ThicknessProblem(double value);

}  // namespace model
