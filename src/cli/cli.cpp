#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "cli/cli_render.h"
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
    case model::InputKind::Son:
      throw UsageError("Reading \"" + path +
                       "\" is not supported yet: only .stak files can be read");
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

void WriteOutput(const std::string& path, Input& input) {
  const std::string ext = LowerExtension(path);
  if (ext == ".stak") {
    model::WriteTextFile(path, model::BuildStakText(input.stak), input.encoding);
    return;
  }
  throw UsageError("Cannot write \"" + path + "\": unknown output format \"" + ext +
                   "\" (known: .stak)");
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
  if (!input.message.empty()) err << input.message << '\n';
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{"stakwise-cli: read, convert and show layer stack-ups without a window",
               "stakwise-cli"};
  app.require_subcommand(1);

  std::string input, output;
  auto* convert = app.add_subcommand("convert", "Convert INPUT to OUTPUT, format by extension");
  convert->add_option("INPUT", input, "stack-up to read (.stak, .slm, .son)")->required();
  convert->add_option("OUTPUT", output, "file to write (.stak)")->required();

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
      ReadInput(input, in);
      PrintMessage(in, err);
      WriteOutput(output, in);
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
