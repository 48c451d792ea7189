// Writing a stack-up as a Sonnet project, and the GDSII and DXF layer-mapping files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/stak.h"
#include "model/text_file.h"

namespace interchange {

// The box of a written project, as the four texts of the preferences (micrometres and counts).
struct SonCellSettings {
  std::string CellSizeX = "1";
  std::string CellSizeY = "1";
  std::string NumCellsX = "256";
  std::string NumCellsY = "256";
};

// Projects and mapping files are plain 8-bit text like the files they go beside; a name the
// code page cannot hold makes the writer fall back to UTF-8 with a byte-order mark.
inline constexpr model::TextEncoding kSonFileEncoding = model::TextEncoding::Windows1252;

inline constexpr std::string_view kSon12LeftOutNote =
    "Not written to the Sonnet 12.52 project, since that version has no line for them: ";
inline constexpr std::string_view kSon13LeftOutNote =
    "Not written to the Sonnet 13.52 project, since that version has no line for them: ";

// What a project written from the stack-up does not keep although the stack-up has it:
// "Not carried by the Sonnet project: the layer names, ..."; empty when nothing is lost.
std::string SonNotCarried(const model::Tstak& stak);

// Version 12 writes a 12.52 project, any other version a 13.52 project. Returns the note for
// the user naming every metal and via left out (with its type), or "" when all are written.
std::string WriteSon(const model::Tstak& stak, model::TextLines& lines, int version,
                     const SonCellSettings& cells = {});

// The metal-type line WriteSon writes for a metal or a via ("MET \"name\" color TYPE values"),
// its lengths in a project unit of `micronsPerUnit` micrometres; nullopt when the version has
// no line for it, and SonLeftOutReason then says why ("Resistor without a finite sheet
// resistance", or the type).
std::optional<std::string> SonMetalTypeLine(const model::TMetal& metal, int version,
                                            double micronsPerUnit = 1.0);
std::optional<std::string> SonViaTypeLine(const model::TVia& via, int version,
                                          double micronsPerUnit = 1.0);
std::string SonLeftOutReason(const model::TMetal& metal, int version);
std::string SonLeftOutReason(const model::TVia& via);

inline constexpr std::string_view kNoGdsMappingsMessage =
    "No GDSII layer numbers are defined. Please add them before exporting a GDSII mapping file!";
inline constexpr std::string_view kNoDxfMappingsMessage =
    "No DXF layer names are defined. Please add them before exporting a DXF mapping file!";

// One line per metal, then per via, that has a GDSII (WriteLay) or DXF (WriteLyr) mapping.
void WriteLay(const model::Tstak& stak, model::TextLines& lines);
void WriteLyr(const model::Tstak& stak, model::TextLines& lines);

// A GDSII mapping "17;0" split at its first ";": the layer, and at most 10 characters of data
// type ("0" when there is no ";").
std::string GetMappingLayer(std::string_view mapping);
std::string GetMappingDatatype(std::string_view mapping);

// The file name with the part after the last "." of its name replaced by `extension` (which
// starts with "."); a name without one gets it appended.
std::string ReplaceExtension(std::string_view fileName, std::string_view extension);

}  // namespace interchange
