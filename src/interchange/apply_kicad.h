// Setting a stack-up into an existing KiCad board (version 6 and later), every other byte kept,
// and a minimal board that holds nothing but a stack-up.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/apply_report.h"
#include "model/stak.h"

namespace interchange {

// A stack-up that does not fit the board (another number of copper layers, a copper no thinner
// than the layer it grows into): nothing is changed, the message names the file and the reason.
class KicadApplyRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The board's text with the stack-up's values in its (setup (stackup ...)) block and the board
// thickness in (general (thickness ...)); every other byte stays as it is. The stack-up is taken
// as ImportKicad builds one, read backwards: the metals on levels are the copper layers from the
// top (one per level), the dielectrics between two of them the plies of the board's dielectric
// layer there (a copper grows into the one above it, so its thickness comes off that one), the
// dielectric right above the top copper (below the top layer, the space above the board) the
// front solder mask, the one right below the bottom copper the back one. Written are each
// copper's thickness; each ply's thickness, material, epsilon_r and loss_tangent (a dielectric
// layer of several plies keeps them, or gets as many as the stack-up has there); the masks'
// thickness, epsilon_r and loss_tangent (with a material name, which KiCad keeps them with);
// and the board thickness as the sum of its layers when that changed. A value equal to what
// the board holds keeps its bytes, so a stack-up read from the board gives the text back as it
// was. A board without a stack-up block gets one in its setup, in the file's own layout, when
// the stack-up differs from KiCad's default for it. Numbers are written as KiCad writes them:
// millimetres to the nanometre, plain decimals without trailing zeros.
// Throws ImportError (file and line) for a text the board reader refuses, KicadApplyRefused
// for a stack-up that does not fit, naming boardFileName and both copper counts where they
// differ.
ApplyOutcome ApplyToKicadBoard(const model::Tstak& stak, std::string_view boardText,
                               const std::string& boardFileName);

// A KiCad 6 board (version 20211014) that holds the stack-up and nothing else: the board
// thickness, an A4 page, the copper layers (with the metals' layer names as user names) and the
// technical layers of a new board, a setup with the stack-up and net 0. Solder masks are in the
// stack-up when the stack-up has them (see ApplyToKicadBoard). What a board cannot hold is told
// in notes when given. Throws KicadApplyRefused (the reason alone) for a stack-up that is no
// board: fewer than two or an odd number of copper levels, more than 32, or a copper no thinner
// than the layer it grows into.
std::string MinimalKicadBoard(const model::Tstak& stak, std::vector<std::string>* notes = nullptr);

// The top-level items of a board's text that a stack-up file cannot hold (footprints, tracks,
// zones, drawings; not its header, layers, setup and nets): what writing a minimal board over
// it would lose. -1 for a text that is no KiCad board.
long long KicadBoardItemCount(std::string_view text);
// The same for the file at path; 0 when it cannot be read or does not exist.
long long KicadBoardItemCountOfFile(const std::string& path);

}  // namespace interchange
