#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "cli/cli_render.h"
#include "interchange/import_slm.h"
#include "interchange/import_son.h"
#include "interchange/write_html.h"
#include "interchange/write_son.h"
#include "model/stak_file.h"
#include "model/stak_tables.h"

namespace cli {

namespace {

// Wrong usage: reported with exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Input {
  model::Tstak stak;
  // Encoding of a native input, used again when it is written back as a native file.
  model::TextEncoding encoding = model::TextEncoding::Windows1252;
  std::string message;  // note that a reader leaves for the user
};

void ReadInput(const std::string& path, Input& input) {
  switch (model::ChooseReader(path)) {
    case model::InputKind::Stak: {
      model::TextFile file = model::ReadTextFile(path);
      input.encoding = file.encoding;
      model::ReadStakText(input.stak, file.lines);
      break;
    }
    case model::InputKind::Slm:
      input.message = interchange::ImportSlm(input.stak, model::ReadTextFile(path).lines);
      break;
    case model::InputKind::Son: {
      // The project is walked in place: no index of its lines is built. It is read, not
      // mapped, so a file shortened by another program meanwhile cannot crash the tool.
      const std::string bytes = model::ReadFileBytes(path);
      model::TextEncoding encoding;
      input.message =
          model::IsPlainAscii(bytes)
              ? interchange::ImportSon(input.stak, bytes, path)
              : interchange::ImportSon(input.stak,
                                       std::string_view(model::DecodeText(bytes, encoding)), path);
      break;
    }
    case model::InputKind::None:
      throw UsageError("No reader takes \"" + path +
                       "\": the name must contain .stak, .slm or .son");
  }
  input.stak.SetDependencies();
}

std::string LowerExtension(const std::string& path) {
  std::string ext =
      std::filesystem::path(std::u8string(path.begin(), path.end())).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// The options of a Sonnet project output.
struct SonOptions {
  int version = 13;
  std::vector<std::string> cellSize;  // X Y, micrometres
  std::vector<std::string> cells;     // NX NY
};

// Cell settings from the command line; a typing error is wrong usage rather than a silent
// default box.
interchange::SonCellSettings CellSettings(const SonOptions& options) {
  interchange::SonCellSettings settings;
  auto take = [](const std::vector<std::string>& texts, const char* option, std::string& x,
                 std::string& y) {
    if (texts.empty()) return;
    for (const std::string& text : texts) {
      double value = 0;
      try {
        value = model::UpperStr(text) == "INF" ? 0 : model::StrToFloatInf(text);
      } catch (const model::ECannotConvert&) {
      }
      if (!(value > 0)) {
        throw UsageError(std::string(option) + " takes two positive numbers, not \"" + text + "\"");
      }
    }
    x = texts[0];
    y = texts[1];
  };
  take(options.cellSize, "--cell-size", settings.CellSizeX, settings.CellSizeY);
  take(options.cells, "--cells", settings.NumCellsX, settings.NumCellsY);
  return settings;
}

// The full path of a file about to be written, as the page names it.
std::string FullPath(const std::string& path) {
  std::error_code ec;
  auto full = std::filesystem::absolute(std::u8string(path.begin(), path.end()), ec);
  if (ec) return path;
  std::u8string text = full.lexically_normal().u8string();
  return std::string(text.begin(), text.end());
}

void WriteOutput(const std::string& path, Input& input, const SonOptions& son = {}) {
  const std::string ext = LowerExtension(path);
  model::TextLines lines;
  if (ext == ".stak") {
    model::WriteTextFile(path, model::BuildStakText(input.stak), input.encoding);
  } else if (ext == ".son") {
    interchange::WriteSon(input.stak, lines, son.version, CellSettings(son));
    model::WriteTextFile(path, lines, interchange::kSonFileEncoding);
  } else if (ext == ".lay" || ext == ".lyr") {
    const bool gds = ext == ".lay";
    if (gds ? !input.stak.ExistGDSMappings() : !input.stak.ExistDXFMappings()) {
      throw std::runtime_error("Cannot write \"" + path + "\": " +
                               std::string(gds ? interchange::kNoGdsMappingsMessage
                                               : interchange::kNoDxfMappingsMessage));
    }
    gds ? interchange::WriteLay(input.stak, lines) : interchange::WriteLyr(input.stak, lines);
    model::WriteTextFile(path, lines, interchange::kSonFileEncoding);
  } else if (ext == ".html") {
    interchange::WriteHTML(input.stak, lines, FullPath(path));
    model::WriteTextFile(path, lines, interchange::kHtmlFileEncoding);
  } else {
    throw UsageError("Cannot write \"" + path + "\": unknown output format \"" + ext +
                     "\" (known: .stak, .son, .lay, .lyr, .html)");
  }
}

void PrintTable(const model::TableText& table, std::ostream& out) {
  for (const auto& row : table.rows) {
    bool first = true;
    for (size_t c = 0; c < row.size(); ++c) {
      if (table.IsHidden(c)) continue;
      if (!first) out << '\t';
      out << row[c];
      first = false;
    }
    out << '\n';
  }
}

void PrintMessage(const Input& input, std::ostream& err) {
  if (input.message.empty()) return;
  // The note keeps the CR LF of a message box; a terminal wants plain line feeds.
  std::string text = input.message;
  for (size_t pos; (pos = text.find("\r\n")) != std::string::npos;) text.erase(pos, 1);
  err << text << '\n';
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{"stakwise-cli: read, convert and show layer stack-ups without a window",
               "stakwise-cli"};
  // On Windows an argument starting with "/" would be taken for an option, so absolute paths
  // of other systems broke the command line; subcommands inherit this when added.
  app.allow_windows_style_options(false);
  app.require_subcommand(1);

  std::string input, output;
  auto* convert = app.add_subcommand("convert", "Convert INPUT to OUTPUT, format by extension");
  convert->add_option("INPUT", input, "stack-up to read (.stak, .slm, .son)")->required();
  convert->add_option("OUTPUT", output, "file to write (.stak, .son, .lay, .lyr, .html)")
      ->required();
  SonOptions son;
  auto* sonVersion = convert->add_option("--son-version", son.version, "Sonnet project version")
                         ->check(CLI::IsMember({12, 13}));
  auto* cellSize =
      convert->add_option("--cell-size", son.cellSize, "Sonnet cell size X Y in micrometres")
          ->expected(2);
  auto* cells = convert->add_option("--cells", son.cells, "Sonnet cell counts NX NY")->expected(2);

  auto* show = app.add_subcommand("show", "Print the dielectric, metal and via tables");
  show->add_option("INPUT", input, "stack-up to read (.stak, .slm, .son)")->required();

  auto* render = app.add_subcommand("render", "Draw the cross-section of INPUT as OUTPUT");
  render->add_option("INPUT", input, "stack-up to read (.stak, .slm, .son)")->required();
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

  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    err << "stakwise-cli: " << e.what() << "\n" << app.help();
    return 2;
  }

  try {
    Input in;
    if (*convert) {
      if ((*sonVersion || *cellSize || *cells) && LowerExtension(output) != ".son") {
        throw UsageError("--son-version, --cell-size and --cells apply only to a .son output");
      }
      CellSettings(son);  // wrong usage is told before anything is read
      ReadInput(input, in);
      PrintMessage(in, err);
      WriteOutput(output, in, son);
    } else if (*show) {
      ReadInput(input, in);
      PrintMessage(in, err);
      PrintTable(model::DielectricTableText(in.stak), out);
      out << '\n';
      PrintTable(model::MetalTableText(in.stak), out);
      out << '\n';
      PrintTable(model::ViaTableText(in.stak), out);
    } else if (*render) {
      const std::string problem = RenderUsageProblem(output, look);
      if (!problem.empty()) throw UsageError(problem);
      ReadInput(input, in);
      PrintMessage(in, err);
      RenderStackup(in.stak, output, look);
    }
  } catch (const UsageError& e) {
    err << "stakwise-cli: " << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    err << "stakwise-cli: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace cli
