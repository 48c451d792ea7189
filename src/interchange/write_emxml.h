// Writing a stack-up as the EM stack-up XML of the open simulation flows (schema 2.0, lengths
// in µm, substrate offset 0, z from the bottom of the last dielectric).
#pragma once

#include <string>

#include "model/stak.h"
#include "model/text_file.h"

namespace interchange {

// Fills lines with the file as the flows' own readers need it: every material with a colour;
// each dielectric with a name and a material of its own (a repeated name gets "_2", ...);
// sheets on Resistor materials with their Rs, conductors and vias on Conductor materials; one
// layer per placed metal and via with a GDSII layer number. Adjacent dielectrics of one
// material are written as one where a written metal's bottom or via's end lies on the face
// between them, since a reader splits them there again. Returns the note naming the entries
// left out and what the file cannot carry; empty when there is none. Throws ExportRefused,
// naming the entries without a number, when no layer would be written. A file of sheets only
// is written with a note that one flow builds no conductor from it.
struct EmXmlOptions {
  // Every metal with a thickness is written as a conductor of that thickness, from the z its
  // level has upwards (as a thick metal grows), instead of a sheet for any but a thick metal.
  bool thickMetals = false;
};

std::string WriteEmXml(const model::Tstak& stak, model::TextLines& lines,
                       const EmXmlOptions& options = {});

}  // namespace interchange
