/*
 * Parses one subcommand of the command line with CLI11 and carries it out on layer stack-ups:
 * convert, show, render, line and apply read one input through ReadInput, print the reader's
 * message to the error stream, then write, print, draw, solve or set it into a design. check and
 * diff load their files through LoadForCheck and return their runners' own exit status. run binds
 * every option to a local before parsing, and afterwards tests the option pointers to learn what
 * was given. Wrong usage throws UsageError and gives exit status 2, any other std::exception gives
 * 1, and success gives 0; convert, line, apply and render report wrong usage before any file is
 * read.
 */
#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "cli/cli_apply.h"
#include "cli/cli_check.h"
#include "cli/cli_line.h"
#include "cli/cli_render.h"
#include "interchange/apply_kicad.h"
#include "interchange/carried_fields.h"
#include "interchange/format_registry.h"
#include "interchange/import_son.h"
#include "model/physical_z.h"
#include "model/stak_tables.h"

namespace cli {

namespace {

// Wrong usage: reported with exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One stack-up read for convert, show, render, line or apply; ReadInput fills it, and WriteOutput
// takes its path and native encoding into the write options.
struct Input {
  std::string path;  // the file read
  model::Tstak stak;
  interchange::ReadResult read;  // the reader's note and the file's encoding
  // Encoding of a native input, used again when it is written back as a native file.
  model::TextEncoding nativeEncoding = model::TextEncoding::Windows1252;
};

// Sets path before loading, so the field is filled even when the load throws.
void ReadInput(const std::string& path, Input& input) {
  input.path = path;
  input.read.wantReport = false;  // converting and drawing show no load notes
  try {
    interchange::LoadStackupFile(path, input.stak, input.read, false);
  } catch (const interchange::NoReader& e) {
    // A path no reader accepts counts as wrong usage (status 2); anything else the loader throws
    // goes on to run's std::exception handler (status 1).
    throw UsageError(e.what());
  }
  // Only a native input overwrites the encoding, so a stack-up read from any other format keeps
  // Windows-1252 for a native output.
  if (input.read.format->native) input.nativeEncoding = input.read.encoding;
}

// A file for check and diff: its reader's notes and what its format carries come along.
void LoadForCheck(const std::string& path, LoadedFile& file) {
  // Unlike ReadInput, wantReport is left as the ReadResult sets it and NoReader is not turned into
  // a UsageError; whatever the load throws goes back to the check or diff runner that passed this
  // function in.
  interchange::ReadResult read;
  interchange::LoadStackupFile(path, file.stak, read, false);
  file.report = std::move(read.report);
  file.message = std::move(read.message);
  // read.format is dereferenced without a test, so the loader must have set it whenever it returns
  // normally.
  file.carried = interchange::CarriedFieldsOf(read.format->id);
}

// The options of a Sonnet project output.
struct SonOptions {
  // The --son-version option only lets 12 or 13 through.
  int version = 13;
  std::vector<std::string> cellSize;  // X Y, micrometres
  std::vector<std::string> cells;     // NX NY
};

// Cell settings from the command line; a typing error is wrong usage rather than a silent
// default box.
interchange::SonCellSettings CellSettings(const SonOptions& options) {
  // Settings not given on the command line keep SonCellSettings' own values; the given ones are
  // stored as the user's texts, not as the parsed numbers.
  interchange::SonCellSettings settings;
  auto take = [](const std::vector<std::string>& texts, const char* option, std::string& x,
                 std::string& y) {
    // An option not given leaves both fields untouched; one that was given always holds two texts,
    // because run declares it with expected(2).
    if (texts.empty()) return;
    for (const std::string& text : texts) {
      double value = 0;
      try {
        // "INF" in any case is read as 0 and so refused; a text StrToFloatInf cannot convert also
        // leaves 0. Example: --cell-size 2.5 abc fails on "abc" with "--cell-size takes two
        // positive numbers, not "abc"".
        value = model::UpperStr(text) == "INF" ? 0 : model::StrToFloatInf(text);
      } catch (const model::ECannotConvert&) {
      }
      // Written as !(value > 0) so that a NaN is refused along with 0 and negatives.
      if (!(value > 0)) {
        throw UsageError(std::string(option) + " takes two positive numbers, not \"" + text + "\"");
      }
    }
    // Only reached after both texts passed, so one bad text leaves x and y unchanged.
    x = texts[0];
    y = texts[1];
  };
  take(options.cellSize, "--cell-size", settings.CellSizeX, settings.CellSizeY);
  take(options.cells, "--cells", settings.NumCellsX, settings.NumCellsY);
  return settings;
}

// A size or figure on the command line: a finite number above 0, at 0 and above, or of any
// sign, told in words rather than as a range of doubles.
enum class Sign { Positive, NotNegative, Any };

// The lambda returns an empty string to accept the text and otherwise the message CLI11 prints;
// the second argument is the description shown in the help.
CLI::Validator FiniteNumber(Sign sign) {
  return CLI::Validator(
      [sign](std::string& text) -> std::string {
        const std::string rule = sign == Sign::Positive      ? "a number above 0"
                                 : sign == Sign::NotNegative ? "a number of 0 or more"
                                                             : "a finite number";
        double value = 0;
        if (!ReadNumber(text, value)) return "\"" + text + "\" is not " + rule;
        if (!std::isfinite(value)) return "\"" + text + "\" is not finite: it must be " + rule;
        // Positive refuses anything not above 0, NotNegative refuses below 0, Any refuses nothing
        // here. Examples: "0" with Positive gives "0 is not a number above 0"; "-0" with
        // NotNegative passes, since -0 < 0 is false.
        if (sign == Sign::NotNegative ? value < 0 : sign == Sign::Positive && !(value > 0)) {
          return text + " is not " + rule;
        }
        return {};
      },
      sign == Sign::Positive      ? "NUMBER > 0"
      : sign == Sign::NotNegative ? "NUMBER >= 0"
                                  : "NUMBER");
}

// A number option. CLI11 reads a double with strtold, which takes the decimal separator of the
// process's locale; ReadNumber reads the point in every locale.
CLI::Option* AddNumber(CLI::App* command, const std::string& name, double& value,
                       const std::string& help, Sign sign) {
  // The option takes the raw string and ReadNumber stores it through a captured reference, so
  // value must outlive the parse; in run the targets are run's locals. The returned option lets
  // the caller set a default text or test afterwards whether it was given.
  return command
      ->add_option_function<std::string>(
          name, [&value](const std::string& text) { ReadNumber(text, value); }, help)
      ->type_name("FLOAT")
      ->check(FiniteNumber(sign));
}

// Example: "A\r\nB" prints "A" and "B" on lines of their own; a message ending in CR LF also
// prints one empty last line.
void PrintMessage(const std::string& message, std::ostream& err) {
  if (message.empty()) return;
  // The note keeps the CR LF of a message box; a terminal wants plain line feeds. Each line is
  // shown as ShownText shows a name, so no name in it starts a line of its own.
  std::string_view text = message;
  for (;;) {
    const size_t end = text.find("\r\n");
    err << model::ShownText(text.substr(0, end)) << '\n';
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
}

// The format an output path names; anything else is wrong usage.
const interchange::Format& OutputFormat(const std::string& path) {
  // The writer is chosen from the output path alone; no writer means wrong usage, and the message
  // lists every writable extension.
  const interchange::Format* format = interchange::ChooseWriter(path);
  if (!format) {
    throw UsageError("Cannot write \"" + path + "\": unknown output format (known: " +
                     interchange::WritableExtensions() + ")");
  }
  return *format;
}

// CellSettings runs again here; convert has already run it once, so its usage errors come out
// before anything is read.
void WriteOutput(const std::string& path, Input& input, const SonOptions& son, bool thickMetals,
                 std::ostream& err) {
  const interchange::Format& format = OutputFormat(path);
  interchange::WriteOptions options;
  options.thickMetals = thickMetals;
  options.sonVersion = son.version;
  options.cells = CellSettings(son);
  options.nativeEncoding = input.nativeEncoding;
  options.shownPath = input.path;
  try {
    const interchange::WriteResult written =
        interchange::WriteStackupFile(format, input.stak, path, options);
    PrintMessage(written.message, err);
  } catch (const interchange::ExportRefused& e) {
    // A writer's refusal becomes an ordinary error (status 1) and is prefixed with the output
    // path.
    throw std::runtime_error("Cannot write \"" + path + "\": " + e.what());
  }
}

// Built from a u8string so the bytes are taken as UTF-8 rather than in the system's narrow
// encoding, which on Windows is the ANSI code page.
std::filesystem::path PathOf(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// An output that is the input itself, or a Sonnet project with geometry, would lose what the
// written stack-up cannot keep: refused unless the user forces it.
void RefuseLossyOutput(const std::string& input, const std::string& output) {
  // The error_code overloads keep a missing or unreadable path from throwing; exists then answers
  // false and nothing is refused.
  std::error_code ec;
  if (!std::filesystem::exists(PathOf(output), ec)) return;
  const std::string head = "Cannot write \"" + output + "\": ";
  const std::string tail = "; give --force to replace it";
  // Tested first, so an input written over itself is refused with that reason, whatever its
  // extension.
  if (std::filesystem::equivalent(PathOf(input), PathOf(output), ec)) {
    throw std::runtime_error(head + "it is the input file, and the output keeps only its stack-up" +
                             tail);
  }
  // A .son output holding no polygons may be replaced without --force.
  if (interchange::HasExtension(output, ".son")) {
    const long long polygons = interchange::SonPolygonCountOfFile(output);
    if (polygons > 0) {
      throw std::runtime_error(head + "the Sonnet project there holds " + std::to_string(polygons) +
                               (polygons == 1 ? " polygon" : " polygons") +
                               " that the output does not keep" + tail);
    }
  }
  // A board holds far more than its stack-up: apply sets the stack-up and keeps the rest.
  if (interchange::HasExtension(output, ".kicad_pcb")) {
    // Above 0 means a board with items the output would drop; below 0 means a file that does not
    // read as a board. Only 0, an empty board, is replaced without --force.
    const long long items = interchange::KicadBoardItemCountOfFile(output);
    const std::string apply = "; \"stakwise-cli apply\" sets a board's stack-up and keeps the rest";
    if (items > 0) {
      throw std::runtime_error(head + "the KiCad board there holds " + std::to_string(items) +
                               (items == 1 ? " item" : " items") +
                               " (footprints, tracks, drawings) that the output does not keep" +
                               apply + tail);
    }
    if (items < 0) {
      throw std::runtime_error(head +
                               "it is no KiCad board that can be read, and the output "
                               "would replace it" +
                               tail);
    }
  }
}

// The column "z [µm]" after the last of each table: every entry's z range from the bottom.
void AddZColumns(const model::Tstak& stak, model::TableText& dielectrics, model::TableText& metals,
                 model::TableText& vias) {
  // One z range text per entry of each list; texts is cleared between the tables so each column
  // gets only its own list.
  const model::PhysicalZ z = model::ComputePhysicalZ(stak);
  std::vector<std::string> texts;
  for (const model::ZRange& range : z.dielectrics) texts.push_back(model::ZRangeText(range));
  model::AppendZColumn(dielectrics, texts);
  texts.clear();
  for (const auto& range : z.metals) texts.push_back(model::ZRangeText(range));
  model::AppendZColumn(metals, texts);
  texts.clear();
  for (const auto& range : z.vias) texts.push_back(model::ZRangeText(range));
  model::AppendZColumn(vias, texts);
}

// Rows come out tab-separated with hidden columns left out; first keeps a tab from leading the
// line when column 0 is hidden. Every cell goes through ShownText, like the messages.
void PrintTable(const model::TableText& table, std::ostream& out) {
  for (const auto& row : table.rows) {
    bool first = true;
    for (size_t c = 0; c < row.size(); ++c) {
      if (table.IsHidden(c)) continue;
      if (!first) out << '\t';
      out << model::ShownText(row[c]);
      first = false;
    }
    out << '\n';
  }
}

}  // namespace

// args holds the arguments without the program name. Each subcommand's options are bound to locals
// here, and only the subcommand the user chose acts on them after parsing.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{"stakwise-cli: read, convert and show layer stack-ups without a window",
               "stakwise-cli"};
  // On Windows an argument starting with "/" would be taken for an option, so absolute paths
  // of other systems broke the command line; subcommands inherit this when added.
  app.allow_windows_style_options(false);
  // A command line with no subcommand, or with two, fails the parse and gets status 2.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("stakwise-cli ") + STAKWISE_VERSION);

  // Shared by convert, show, render and line, since only one subcommand runs.
  std::string input, output;
  auto* convert = app.add_subcommand("convert", "Convert INPUT to OUTPUT, format by extension");
  const std::string readable = "stack-up to read (" + interchange::ReadableExtensions() + ")";
  convert->add_option("INPUT", input, readable)->required();
  convert->add_option("OUTPUT", output, "file to write (" + interchange::WritableExtensions() + ")")
      ->required();
  SonOptions son;
  // The option pointers are kept so that convert can refuse Sonnet settings given for another
  // output format.
  auto* sonVersion = convert->add_option("--son-version", son.version, "Sonnet project version")
                         ->check(CLI::IsMember({12, 13}));
  auto* cellSize =
      convert->add_option("--cell-size", son.cellSize, "Sonnet cell size X Y in micrometres")
          ->expected(2);
  auto* cells = convert->add_option("--cells", son.cells, "Sonnet cell counts NX NY")->expected(2);
  bool thickMetals = false;
  auto* thickMetalsFlag = convert->add_flag(
      "--thick-metals", thickMetals,
      "EM stack-up XML: write every metal with a thickness as a conductor of that thickness");
  bool force = false;
  convert->add_flag("--force", force,
                    "replace OUTPUT even when it is the input or a Sonnet project with polygons");

  auto* show = app.add_subcommand("show", "Print the dielectric, metal and via tables");
  show->add_option("INPUT", input, readable)->required();
  bool showZ = false;
  show->add_flag("--z", showZ,
                 "add a column \"z [µm]\": each entry's height above the bottom of the stack");

  auto* render = app.add_subcommand("render", "Draw the cross-section of INPUT as OUTPUT");
  render->add_option("INPUT", input, readable)->required();
  render->add_option("OUTPUT", output, "picture to write (.svg, .png)")->required();
  RenderOptions look;
  render->add_option("--mode", look.mode, "layer heights: fixed, proportional or semi")
      ->check(CLI::IsMember({"fixed", "proportional", "semi"}))
      ->capture_default_str();
  render->add_option("--min", look.min, "smallest layer height of semi mode, um")
      ->capture_default_str();
  render->add_option("--max", look.max, "largest layer height of semi mode, um")
      ->capture_default_str();
  render->add_option("--width", look.width, "picture width in pixels")
      ->check(CLI::Range(1, kMaxRenderSide))
      ->capture_default_str();
  render->add_option("--height", look.height, "picture height in pixels")
      ->check(CLI::Range(1, kMaxRenderSide))
      ->capture_default_str();
  render->add_option("--metal-loss", look.metalLoss, "metal labels show conductivity or resistance")
      ->check(CLI::IsMember({"conductivity", "resistance"}, CLI::ignore_case))
      ->capture_default_str();

  auto* check = app.add_subcommand(
      "check", "Check stack-ups for wrong values; print what the readers skipped or defaulted");
  std::vector<std::string> checked;
  check->add_option("FILE", checked, readable)->required();
  bool strict = false;
  check->add_flag("--strict", strict, "exit status 1 also when only warnings are found");
  std::string checkFormat = "text";
  check->add_option("--format", checkFormat, "output as text lines or a JSON array")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();

  auto* diff = app.add_subcommand("diff", "Compare two stack-ups value by value");
  std::string diffA, diffB;
  diff->add_option("A", diffA, readable)->required();
  diff->add_option("B", diffB, readable)->required();
  double tolerance = 1e-6;
  AddNumber(diff, "--tol", tolerance, "relative tolerance of numbers", Sign::NotNegative)
      ->default_str(model::FloatToGeneral(tolerance));

  auto* line = app.add_subcommand(
      "line", "Impedance, delay and losses of a trace on a metal of INPUT (lengths in um)");
  line->add_option("INPUT", input, readable)->required();
  LineOptions lineOptions;
  double lineWidth = 0, lineSpacing = 0, lineGap = 0, lineTarget = 0;
  line->add_option("--metal", lineOptions.metal, "the trace's metal, by its layer name")
      ->required();
  auto* widthOption =
      AddNumber(line, "--width", lineWidth,
                "trace width W, um (with --target: where the search starts)", Sign::Positive);
  auto* spacingOption = AddNumber(line, "--spacing", lineSpacing,
                                  "edge-to-edge spacing S of a coupled pair, um", Sign::Positive);
  auto* gapOption =
      AddNumber(line, "--gap", lineGap, "coplanar grounds at gap G, um", Sign::Positive);
  line->add_option("--above", lineOptions.above,
                   "reference plane above: a level (TOP, 0, 1, ..., GND) or none; default the "
                   "nearest level holding a metal");
  line->add_option("--below", lineOptions.below,
                   "reference plane below: a level or none; default the nearest level holding "
                   "a metal, else the bottom face");
  line->add_option("--freq", lineOptions.frequencies,
                   "frequencies of the losses, Hz: a value, a list F1,F2,... or a sweep "
                   "START:STOP:N");
  line->add_option("--sweep", lineOptions.sweep, "spacing of a START:STOP:N sweep")
      ->check(CLI::IsMember({"lin", "log"}))
      ->capture_default_str();
  double lineRoughness = 0, lineLength = 0;
  auto* roughnessOption = AddNumber(line, "--roughness", lineRoughness,
                                    "RMS roughness of every conductor face, um (default: each "
                                    "metal's own top and bottom roughness)",
                                    Sign::NotNegative);
  line->add_option("--roughness-model", lineOptions.roughnessModel,
                   "the factor rough faces multiply the skin loss by")
      ->check(CLI::IsMember({"hammerstad", "groiss"}))
      ->capture_default_str();
  auto* lengthOption =
      AddNumber(line, "--length", lineLength, "line length for --touchstone, mm", Sign::Positive);
  line->add_option("--touchstone", lineOptions.touchstone,
                   "write the S-parameters of --length over the --freq points: a .s2p file "
                   "(a pair: .s4p; ports 1, 2 near ends, 3, 4 far ends)");
  AddNumber(line, "--ref", lineOptions.reference, "reference impedance of every port, ohms",
            Sign::Positive)
      ->default_str(model::FloatToGeneral(lineOptions.reference));
  line->add_option("--touchstone-format", lineOptions.touchstoneFormat,
                   "numbers of the Touchstone file: real and imaginary, or magnitude and angle")
      ->check(CLI::IsMember({"ri", "ma"}))
      ->capture_default_str();
  auto* targetOption = AddNumber(line, "--target", lineTarget,
                                 "find W for this Z0 (a pair: Zdiff), ohms", Sign::Positive);
  line->add_option("--metal2", lineOptions.metal2,
                   "a broadside pair: the second trace's metal, on another level");
  double lineWidth2 = 0;
  auto* width2Option = AddNumber(line, "--width2", lineWidth2,
                                 "the second trace's width, um (default --width)", Sign::Positive);
  AddNumber(line, "--offset2", lineOptions.offset2,
            "the second trace's centre right of the first's, um (default 0)", Sign::Any);
  double lineEtchFactor = 0, lineTopWidth = 0;
  auto* etchOption = AddNumber(line, "--etch-factor", lineEtchFactor,
                               "etched trapezoid: thickness over the narrowing of one side "
                               "(default: a rectangle)",
                               Sign::Positive);
  auto* topWidthOption = AddNumber(line, "--top-width", lineTopWidth,
                                   "etched trapezoid: the top face's width, um", Sign::Positive);
  line->add_flag("--as-sheet", lineOptions.asSheet,
                 "solve every metal as a zero-thickness sheet (default: with its thickness)");
  line->add_option("--format", lineOptions.format,
                   "output as a text table, JSON, or CSV of the --freq points")
      ->check(CLI::IsMember({"text", "json", "csv"}))
      ->capture_default_str();

  auto* apply = app.add_subcommand(
      "apply", "Set the stack-up of STACKUP into the design DESIGN, keeping everything else");
  ApplyOptions applyOptions;
  apply->add_option("STACKUP", applyOptions.stackup, readable)->required();
  apply->add_option("DESIGN", applyOptions.design, "design to change (.kicad_pcb or .son)")
      ->required();
  std::vector<std::string> applyLevels;
  apply->add_option("--level", applyLevels,
                    "a Sonnet project's level B is the stack-up's level A (A=B; one is enough)");
  apply->add_option("-o,--output", applyOptions.output,
                    "write the changed design to this file instead of over DESIGN");
  apply->add_flag("--dry-run", applyOptions.dryRun, "print what would change and write nothing");
  apply->add_flag("--no-backup", applyOptions.noBackup,
                  "do not keep the original as DESIGN.bak when writing over it");

  try {
    // CLI11's parse of a vector of strings takes the arguments from its back, so they are handed
    // over last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << '\n';
    return 0;
  } catch (const CLI::ParseError& e) {
    // Parse errors print the full help after the message and give status 2.
    err << "stakwise-cli: " << e.what() << "\n" << app.help();
    return 2;
  }

  // check and diff load their own files through LoadForCheck and return their runners' status as
  // it is.
  if (*check || *diff) {
    const int status = *check
                           ? RunCheck(checked, strict,
                                      checkFormat == "json" ? CheckFormat::Json : CheckFormat::Text,
                                      LoadForCheck, out, err)
                           : RunDiff(diffA, diffB, tolerance, LoadForCheck, out, err);
    if (!out.flush()) {
      err << "stakwise-cli: Cannot write the report to standard output\n";
      return *check ? 1 : 2;  // diff keeps 1 for "different"
    }
    return status;
  }

  try {
    Input in;
    if (*convert) {
      // Wrong usage is told before anything is read.
      const interchange::Format& format = OutputFormat(output);
      // Sonnet options given with an output of any other format are refused before the input is
      // read.
      if ((*sonVersion || *cellSize || *cells) && format.id != "son") {
        throw UsageError("--son-version, --cell-size and --cells apply only to a .son output");
      }
      if (*thickMetalsFlag && format.id != "xml") {
        throw UsageError("--thick-metals applies only to an EM stack-up XML output");
      }
      // The result is thrown away; the call only reports bad cell texts before the input is read.
      CellSettings(son);
      // Runs before the read, so a refused output costs no load.
      if (!force) RefuseLossyOutput(input, output);
      ReadInput(input, in);
      PrintMessage(in.read.message, err);
      WriteOutput(output, in, son, thickMetals, err);
    } else if (*show) {
      ReadInput(input, in);
      PrintMessage(in.read.message, err);
      // Dielectrics, metals, vias: the order AddZColumns and the counts below rely on.
      model::TableText tables[] = {model::DielectricTableText(in.stak),
                                   model::MetalTableText(in.stak), model::ViaTableText(in.stak)};
      if (showZ) AddZColumns(in.stak, tables[0], tables[1], tables[2]);
      for (const model::TableText& table : tables) {
        // A blank line separates the tables, with none before the first.
        if (&table != &tables[0]) out << '\n';
        PrintTable(table, out);
      }
      // The tables hold as many rows as the editor's; what they leave out is told.
      const std::pair<int, const char*> counts[] = {{in.stak.DielectricCount(), "dielectrics"},
                                                    {in.stak.MetalCount(), "metals"},
                                                    {in.stak.ViaCount(), "vias"}};
      for (size_t t = 0; t < 3; ++t) {
        // The first row is the header, so the data rows are one fewer. Example: a metal table of
        // 257 rows shows 256 metals; with 300 metals the note reads "44 of 300 metals not shown".
        const int shown = static_cast<int>(tables[t].rows.size()) - 1;
        if (counts[t].first <= shown) continue;
        // Counts as text: the stream may group digits by its locale.
        err << "stakwise-cli: " << input << ": " << std::to_string(counts[t].first - shown)
            << " of " << std::to_string(counts[t].first) << " " << counts[t].second
            << " not shown (a table shows at most " << std::to_string(shown) << " rows)\n";
      }
      // A full disk or a closed pipe shows only when the text is pushed out.
      if (!out.flush()) throw std::runtime_error("Cannot write the tables to standard output");
    } else if (*line) {
      // Only options the user gave are copied, so LineOptions keeps its own values for the rest;
      // LineUsageProblem then judges the combination before the stack-up is read.
      if (*widthOption) lineOptions.width = lineWidth;
      if (*spacingOption) lineOptions.spacing = lineSpacing;
      if (*gapOption) lineOptions.gap = lineGap;
      if (*targetOption) lineOptions.target = lineTarget;
      if (*roughnessOption) lineOptions.roughness = lineRoughness;
      if (*lengthOption) lineOptions.length = lineLength;
      if (*etchOption) lineOptions.etchFactor = lineEtchFactor;
      if (*width2Option) lineOptions.width2 = lineWidth2;
      if (*topWidthOption) lineOptions.topWidth = lineTopWidth;
      const std::string problem = LineUsageProblem(lineOptions);
      if (!problem.empty()) throw UsageError(problem);
      ReadInput(input, in);
      PrintMessage(in.read.message, err);
      RunLine(in.stak, lineOptions, out);
      if (!out.flush()) throw std::runtime_error("Cannot write the report to standard output");
    } else if (*apply) {
      // Wrong usage is told before anything is read.
      const interchange::DesignKind kind = interchange::DesignKindOf(applyOptions.design);
      if (kind == interchange::DesignKind::None) {
        throw UsageError("Cannot apply a stack-up to \"" + applyOptions.design +
                         "\": the design must be " + interchange::ApplicableDesigns());
      }
      for (const std::string& level : applyLevels) {
        std::pair<int, int> pair;
        // Each --level must be A=B; the pairs are kept in the order given.
        if (!interchange::ParseLevelPair(level, pair)) {
          throw UsageError("--level " + model::ShownText(level) +
                           ": expected A=B, a stack-up level and a project level (0, 1, ...)");
        }
        applyOptions.levels.push_back(pair);
      }
      // A separate output must name a design of the same kind as DESIGN.
      if (!applyOptions.output.empty() && interchange::DesignKindOf(applyOptions.output) != kind) {
        throw UsageError("Cannot write \"" + applyOptions.output +
                         "\": the output is a design of the same kind as \"" + applyOptions.design +
                         "\" and needs its extension");
      }
      ReadInput(applyOptions.stackup, in);
      PrintMessage(in.read.message, err);
      RunApply(in.stak, applyOptions, out);
      if (!out.flush()) throw std::runtime_error("Cannot write the report to standard output");
    } else if (*render) {
      // Output path and look are judged before the input is read.
      const std::string problem = RenderUsageProblem(output, look);
      if (!problem.empty()) throw UsageError(problem);
      ReadInput(input, in);
      PrintMessage(in.read.message, err);
      RenderStackup(in.stak, output, look);
    }
  } catch (const UsageError& e) {
    // Usage errors give status 2; the message passes through ShownText like every other line on
    // the error stream.
    err << "stakwise-cli: " << model::ShownText(e.what()) << '\n';
    return 2;
  } catch (const std::exception& e) {
    // Load, write and output-stream failures, and any other std::exception, give status 1.
    err << "stakwise-cli: " << model::ShownText(e.what()) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace cli
