/*
 * Turns a LineResult into three outputs: a text report for people, a JSON object for scripts, and
 * a CSV of the frequency sweep. Small helpers round numbers to a set count of significant digits
 * through RoundToSignificant and model::FloatToGeneral. They also build label/value/unit rows that
 * PrintRows aligns into columns, and choose the modes to show: single, or even and odd for a pair.
 * SweepColumns defines the sweep columns once, so the text table, the JSON arrays and the CSV
 * share their keys and order. A coupled result whose zdiff is 0 is reported through its C and L
 * matrices instead of even and odd figures.
 */
#include "lines/line_report.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <vector>

#include "model/json_text.h"
#include "model/str_util.h"

namespace lines {

// Example: 1234.5 to 3 digits has floor(log10) = 3, so exponent = 3 − 1 − 3 = −1 and power = 10,
// giving round(123.45) · 10 = 1230. For 0.012345 to 2 digits, floor(log10) = −2, so exponent = 3
// and power = 1000, giving round(12.345) / 1000 = 0.012.
double RoundToSignificant(double value, int digits) {
  // Zero has no logarithm, and infinities and NaN have no digits to keep, so these come back
  // unchanged.
  if (value == 0 || !std::isfinite(value)) return value;
  const int exponent = digits - 1 - static_cast<int>(std::floor(std::log10(std::fabs(value))));
  // Powers of ten up to 1e22 are exact doubles.
  double power = 1;
  // The power is built by repeated multiplication rather than std::pow, and at most 22 factors are
  // taken.
  for (int k = 0; k < std::min(std::abs(exponent), 22); ++k) power *= 10;
  // A negative exponent means the value has more integer digits than wanted. It is then divided by
  // the power, rounded and scaled back, never multiplied by an inexact reciprocal.
  return exponent >= 0 ? std::round(value * power) / power : std::round(value / power) * power;
}

// Printed as the last line of the text report and stored under "not_modelled" in the JSON.
const char* const kNotModelled =
    "Not modelled: dispersion (quasi-static, for cross-sections small against the wavelength), "
    "metals between the trace and its references, magnetic loss tangents.";

namespace {

// `digits` significant digits in the model's number text.
std::string Sig(double value, int digits = 4) {
  return model::FloatToGeneral(RoundToSignificant(value, digits));
}

std::string Percent(double fraction) {
  // A fraction shown as a percent with two significant digits: 0.0123 gives "1.2 %".
  return Sig(100 * fraction, 2) + " %";
}

// A number of the CSV table: the model's number text, "null" where there is none.
std::string CsvNumber(double value) {
  // Non-finite figures are written as null, so every cell holds either a number or that word.
  return std::isfinite(value) ? model::FloatToGeneral(value) : "null";
}

// Text of one reference plane for the "Above:" and "Below:" lines; `side` is the word "above" or
// "below" passed by LineReportText.
std::string PlaneText(const Plane& plane, bool addedAir, const char* side) {
  if (!plane.present) {
    // A missing plane is described as open air only when the geometry added air on that side.
    return addedAir ? std::string("none (open: air ") + side + " the stack-up)" : "none";
  }
  std::string text = "level " + plane.levelName;
  // An empty metal name marks a plane formed by a bare face. The parenthesis opened here is closed
  // after the z coordinate.
  text += plane.metal.empty() ? " (bare face" : " (" + plane.metal;
  return text + ", z = " + Sig(plane.z, 6) + " µm)";
}

// One sentence about the trace: metal, level, width, then the optional spacing and coplanar gap,
// then thickness, the broadside partner and the cross-section profile.
std::string LineText(const LineResult& r) {
  const LineGeometry& g = r.geometry;
  std::string text =
      g.metal + " on level " + g.traceLevelName + ", W = " + Sig(r.request.width, 5) + " µm";
  if (r.request.spacing) text += ", S = " + Sig(*r.request.spacing, 5) + " µm";
  if (r.request.gap) text += ", coplanar grounds at G = " + Sig(*r.request.gap, 5) + " µm";
  // Thickness comes from the trace's z extent. When that extent is zero the trace was solved as a
  // sheet, and asSheet with a positive metalThickness reports the thickness the solve left out.
  if (g.traceZ1 > g.traceZ0) {
    text += ", " + Sig(g.traceZ1 - g.traceZ0, 4) + " µm thick";
  } else if (g.asSheet && g.metalThickness > 0) {
    text += ", " + Sig(g.metalThickness, 4) + " µm metal solved as a sheet (all metals as sheets)";
  } else {
    text += ", a sheet";
  }
  // The second trace is described only when the geometry is broadside and the request actually
  // carries it.
  if (g.broadside && r.request.second) {
    const SecondTrace& second = *r.request.second;
    text += "; broadside with " + g.metal2 + " on level " + g.trace2LevelName +
            ", W2 = " + Sig(second.width, 5) + " µm, offset " + Sig(second.offset, 5) + " µm, " +
            (g.trace2Z1 > g.trace2Z0 ? Sig(g.trace2Z1 - g.trace2Z0, 4) + " µm thick" : "a sheet");
  }
  if (g.etched) {
    const double t = g.traceZ1 - g.traceZ0;
    // Etch factor is the thickness over the undercut on one side. With t = 2 µm, W = 10 µm and a
    // top width of 8 µm it is 2·2/(10−8) = 2.
    text += ", etched: top width " + Sig(g.topWidth, 5) + " µm (etch factor " +
            Sig(2 * t / (r.request.width - g.topWidth), 4) + ")";
  } else if (g.traceZ1 > g.traceZ0) {
    // Only a thick trace without etching is called rectangular; a sheet gets no profile word.
    text += ", rectangular";
  }
  return text;
}

// One line of an aligned table: a left label, value columns aligned to the right, and a trailing
// unit that may be empty.
struct Row {
  std::string name;
  std::vector<std::string> values;
  std::string unit;
};

// Works in two passes. The first finds the widest name and the widest value of each column over
// all rows; the second pads every row to those widths. Rows may carry different value counts, and
// `widths` grows to the longest row.
void PrintRows(std::ostringstream& out, const std::vector<Row>& rows) {
  size_t nameWidth = 0;
  std::vector<size_t> widths;
  // Widths in characters, counting a UTF-8 sequence as one.
  auto length = [](const std::string& s) {
    size_t n = 0;
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx). So "Ω", which is two
    // bytes, counts as one column.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
  };
  for (const Row& row : rows) {
    nameWidth = std::max(nameWidth, length(row.name));
    widths.resize(std::max(widths.size(), row.values.size()), 0);
    for (size_t i = 0; i < row.values.size(); ++i) {
      widths[i] = std::max(widths[i], length(row.values[i]));
    }
  }
  for (const Row& row : rows) {
    // Names are padded on the right, with two spaces after the widest name; values are padded on
    // the left, so they align right.
    out << "  " << row.name << std::string(nameWidth - length(row.name) + 2, ' ');
    for (size_t i = 0; i < row.values.size(); ++i) {
      out << std::string(widths[i] - length(row.values[i]), ' ') << row.values[i] << "  ";
    }
    out << row.unit << '\n';
  }
}

// One row per figure, with one value column per entry of `modes`, in that order. Inductance and
// capacitance are scaled from SI to nH/m and pF/m for display. Loss rows are added only for a
// positive frequency.
std::vector<Row> ModeRows(const std::vector<const ModeFigures*>& modes, double frequency,
                          bool coupled) {
  // `get` reads one figure from a ModeFigures. The generic lambda lets each row pass its own
  // accessor.
  auto each = [&](auto get, int digits) {
    std::vector<std::string> values;
    for (const ModeFigures* m : modes) values.push_back(Sig(get(*m), digits));
    return values;
  };
  std::vector<Row> rows;
  // For a pair, the impedance row is labelled "per trace", since each mode's Z is the impedance of
  // a single trace in that mode.
  rows.push_back({coupled ? "Z (per trace)" : "Z0", each([](auto& m) { return m.z0; }, 4), "Ω"});
  rows.push_back({"εeff", each([](auto& m) { return m.eeff; }, 4), ""});
  rows.push_back({"delay", each([](auto& m) { return m.delay; }, 4), "ps/mm"});
  rows.push_back({"L", each([](auto& m) { return m.inductance * 1e9; }, 4), "nH/m"});
  rows.push_back({"C", each([](auto& m) { return m.capacitance * 1e12; }, 4), "pF/m"});
  if (frequency > 0) {
    const std::string at = "dB/mm at " + Sig(frequency / 1e9, 4) + " GHz";
    rows.push_back({"loss, dielectric", each([](auto& m) { return m.dielectricLoss; }, 3), at});
    rows.push_back({"loss, conductor", each([](auto& m) { return m.conductorLoss; }, 3), at});
  }
  return rows;
}

// The 2×2 capacitance and inductance matrices in pF/m and nH/m. Each label stands only on the
// first of its two rows.
std::vector<Row> MatrixRows(const LineResult& r) {
  return {{"C [pF/m]", {Sig(r.c[0][0] * 1e12), Sig(r.c[0][1] * 1e12)}, ""},
          {"", {Sig(r.c[1][0] * 1e12), Sig(r.c[1][1] * 1e12)}, ""},
          {"L [nH/m]", {Sig(r.l[0][0] * 1e9), Sig(r.l[0][1] * 1e9)}, ""},
          {"", {Sig(r.l[1][0] * 1e9), Sig(r.l[1][1] * 1e9)}, ""}};
}

// The JSON keeps SI units unscaled, unlike the text table.
model::Json JsonMode(const ModeFigures& m, double frequency) {
  model::Json out = {{"z_ohm", m.z0},
                     {"eeff", m.eeff},
                     {"delay_ps_per_mm", m.delay},
                     {"l_h_per_m", m.inductance},
                     {"c_f_per_m", m.capacitance},
                     {"c0_f_per_m", m.vacuumCapacitance}};
  // At zero frequency the loss keys are left out entirely rather than set to null.
  if (frequency > 0) {
    out["loss_dielectric_db_per_mm"] = m.dielectricLoss;
    out["loss_conductor_db_per_mm"] = m.conductorLoss;
  }
  out["relative_error"] = m.relativeError;
  return out;
}

model::Json JsonMatrix(const std::array<std::array<double, 2>, 2>& m) {
  return {{m[0][0], m[0][1]}, {m[1][0], m[1][1]}};
}

model::Json JsonPlane(const Plane& p) {
  // A missing plane becomes JSON null; a bare-face plane keeps its entry but gets a null metal.
  if (!p.present) return nullptr;
  model::Json metal = p.metal.empty() ? model::Json() : model::Json(p.metal);
  return {{"level", p.levelName}, {"metal", std::move(metal)}, {"z_um", p.z}};
}

// A figure that may be missing.
model::Json JsonOptional(const std::optional<double>& value) {
  return value ? model::Json(*value) : model::Json();
}

// The sweep's modes with their names.
std::vector<std::pair<const char*, const ModeFigures*>> SweepModes(const LineResult& r) {
  // These names also serve as the JSON keys of the sweep and as the CSV's "mode" column.
  if (r.coupled()) return {{"even", &r.even}, {"odd", &r.odd}};
  return {{"single", &r.single}};
}

// Roughness of the conductors as the losses used it, or that none was.
std::string RoughnessText(const LineResult& r) {
  // For a pair the conductor list is read from the even mode only.
  const ModeFigures& m = r.coupled() ? r.even : r.single;
  std::string parts;
  for (const ConductorLoss& c : m.conductors) {
    // A conductor whose three face roughnesses are all zero counts as smooth and is skipped.
    if (c.roughness == FaceFactors{0, 0, 0}) continue;
    if (!parts.empty()) parts += "; ";
    // Traces and coplanar grounds list their top, bottom and side faces; any other conductor shows
    // only its top-face value.
    if (c.trace || c.name == "coplanar grounds") {
      parts += c.name + " top " + Sig(c.roughness[kTopFace]) + ", bottom " +
               Sig(c.roughness[kBottomFace]) + ", sides " + Sig(c.roughness[kSideFaces]) + " µm";
    } else {
      parts += c.name + " " + Sig(c.roughness[kTopFace]) + " µm";
    }
  }
  // When every conductor is smooth, the roughness model's name is not printed.
  if (parts.empty()) return "Roughness: none (smooth metals)";
  const std::string name =
      r.request.roughnessModel == RoughnessModel::Groiss ? "Groiss" : "Hammerstad–Jensen";
  return "Roughness (RMS, " + name + " factor): " + parts;
}

// One column of the sweep, shared by the text table, the JSON arrays and the CSV.
struct SweepColumn {
  const char* key;   // JSON and CSV
  const char* head;  // text table
  double scale;      // of the text table
  double (*get)(const FrequencyPoint&);
};

// The static vector is built on the first call. Its order is the column order in all three
// outputs.
const std::vector<SweepColumn>& SweepColumns() {
  static const std::vector<SweepColumn> columns = {
      {"r_ohm_per_m", "R [Ω/m]", 1, [](const FrequencyPoint& p) { return p.resistance; }},
      {"l_h_per_m", "L [nH/m]", 1e9, [](const FrequencyPoint& p) { return p.inductance; }},
      {"g_s_per_m", "G [S/m]", 1, [](const FrequencyPoint& p) { return p.conductance; }},
      {"c_f_per_m", "C [pF/m]", 1e12, [](const FrequencyPoint& p) { return p.capacitance; }},
      {"z0_re_ohm", "Re Z0 [Ω]", 1, [](const FrequencyPoint& p) { return p.z0.real(); }},
      {"z0_im_ohm", "Im Z0 [Ω]", 1, [](const FrequencyPoint& p) { return p.z0.imag(); }},
      {"eeff", "εeff", 1, [](const FrequencyPoint& p) { return p.eeff; }},
      {"loss_conductor_db_per_mm", "cond. [dB/mm]", 1,
       [](const FrequencyPoint& p) { return p.conductorLoss; }},
      {"loss_dielectric_db_per_mm", "diel. [dB/mm]", 1,
       [](const FrequencyPoint& p) { return p.dielectricLoss; }},
      {"loss_total_db_per_mm", "total [dB/mm]", 1,
       [](const FrequencyPoint& p) { return p.totalLoss; }},
  };
  return columns;
}

void PrintSweep(std::ostringstream& out, const LineResult& r) {
  // Modes with an empty sweep are skipped. For a pair, each mode gets its own table headed by the
  // mode's name.
  for (const auto& [name, mode] : SweepModes(r)) {
    if (mode->sweep.empty()) continue;
    out << '\n'
        << (r.coupled() ? std::string(name) + " mode" : std::string("Line")) << " by frequency:\n";
    std::vector<Row> rows;
    // The heading is itself a Row, so PrintRows also widens the columns to fit the headings.
    Row head{"f [Hz]", {}, ""};
    for (const SweepColumn& c : SweepColumns()) head.values.push_back(c.head);
    rows.push_back(head);
    for (const FrequencyPoint& p : mode->sweep) {
      Row row{Sig(p.frequency, 6), {}, ""};
      // `scale` converts a figure to the unit in its heading: 2.5e-7 H/m times 1e9 is shown as 250
      // nH/m.
      for (const SweepColumn& c : SweepColumns()) row.values.push_back(Sig(c.get(p) * c.scale, 4));
      rows.push_back(row);
    }
    PrintRows(out, rows);
  }
}

// One JSON array holding a column's figure at every point, in sweep order.
model::Json JsonArray(const std::vector<FrequencyPoint>& points,
                      double (*get)(const FrequencyPoint&)) {
  model::Json out = model::Json::array();
  for (const FrequencyPoint& p : points) out.push_back(get(p));
  return out;
}

}  // namespace

// Builds the report top to bottom: the line, its planes, an optional synthesis line, and the
// figures table. Then the DC resistance and roughness when losses were computed, the sweep tables,
// the warnings, the error estimate and the not-modelled note.
std::string LineReportText(const LineResult& r, const std::optional<SynthesisNote>& synthesis) {
  const LineGeometry& g = r.geometry;
  const double f = r.request.frequency;
  std::ostringstream out;
  // The counts below without the digit groups of the global locale.
  out.imbue(std::locale::classic());
  out << LineText(r) << '\n';
  out << "Above: " << PlaneText(g.above, g.addedAirAbove, "above") << '\n';
  out << "Below: " << PlaneText(g.below, g.addedAirBelow, "below") << '\n';
  // The width printed for a synthesis is the one the result was solved at.
  if (synthesis) {
    out << "Width for " << Sig(synthesis->target, 5) << " Ω " << (r.coupled() ? "Zdiff" : "Z0")
        << ": W = " << Sig(r.request.width, 5) << " µm (" << synthesis->evaluations << " solves)\n";
  }
  out << '\n';
  if (!r.coupled()) {
    PrintRows(out, ModeRows({&r.single}, f, false));
  } else if (r.zdiff == 0) {
    out << "Not a symmetric pair: no even and odd modes; the matrices describe it.\n\n";
    PrintRows(out, MatrixRows(r));
  } else {
    // This first row heads the two value columns.
    std::vector<Row> rows = {{"", {"even", "odd"}, ""}};
    for (Row& row : ModeRows({&r.even, &r.odd}, f, true)) rows.push_back(std::move(row));
    // Zdiff sits in the odd column and Zcomm in the even one; the empty cell keeps the other
    // column aligned.
    rows.push_back({"Zdiff", {"", Sig(r.zdiff, 4)}, "Ω"});
    rows.push_back({"Zcomm", {Sig(r.zcomm, 4), ""}, "Ω"});
    PrintRows(out, rows);
    out << '\n';
    PrintRows(out, MatrixRows(r));
  }
  // Conductor details appear only when losses were computed, that is for a positive single
  // frequency or a sweep.
  if (f > 0 || !r.request.frequencies.empty()) {
    const ModeFigures& m = r.coupled() ? r.even : r.single;
    for (const ConductorLoss& c : m.conductors) {
      // Only a trace with a positive DC resistance gets this line. A positive sheet resistance
      // marks a resistive metal.
      if (c.trace && c.dcResistance > 0) {
        out << "\nDC resistance of the trace: " << Sig(c.dcResistance) << " Ω/m"
            << (c.sheetResistance > 0
                    ? " (resistive metal, " + Sig(c.sheetResistance) + " Ω/sq, flat in frequency)"
                    : "")
            << '\n';
      }
    }
    out << RoughnessText(r) << '\n';
  }
  PrintSweep(out, r);
  out << '\n';
  for (const std::string& w : r.warnings) out << "Warning: " << w << '\n';
  // relativeError is a fraction, printed as a percent.
  out << "Estimated error of the impedances: " << Percent(r.relativeError) << " (" << r.unknowns
      << " unknowns on the finest mesh)\n";
  out << kNotModelled << '\n';
  return out.str();
}

// Holds the same content as the text report, keyed for scripts. Absent values are mostly null
// rather than missing keys; the loss keys and the "second", "synthesis", "conductors" and "sweep"
// blocks appear only when they apply.
std::string LineReportJson(const LineResult& r, const std::optional<SynthesisNote>& synthesis) {
  const LineGeometry& g = r.geometry;
  const double f = r.request.frequency;
  model::Json out;
  out["metal"] = g.metal;
  out["level"] = g.traceLevelName;
  // Broadside is tested first, so a broadside pair is never reported as "coupled".
  out["kind"] = g.broadside ? "broadside" : r.coupled() ? "coupled" : "single";
  if (g.broadside && r.request.second) {
    out["second"] = {{"metal", g.metal2},
                     {"level", g.trace2LevelName},
                     {"width_um", r.request.second->width},
                     {"offset_um", r.request.second->offset},
                     {"thickness_um", g.trace2Z1 - g.trace2Z0}};
  }
  out["width_um"] = r.request.width;
  out["spacing_um"] = JsonOptional(r.request.spacing);
  out["gap_um"] = JsonOptional(r.request.gap);
  out["thickness_um"] = g.traceZ1 - g.traceZ0;
  out["metal_thickness_um"] = g.metalThickness;
  out["as_sheet"] = g.asSheet;
  // The same three cases as LineText: etched trapezoid, thick rectangle, or sheet.
  out["profile"] = g.etched ? "trapezoid" : g.traceZ1 > g.traceZ0 ? "rectangle" : "sheet";
  out["top_width_um"] = g.topWidth;
  out["etch_factor"] =
      g.etched ? model::Json(2 * (g.traceZ1 - g.traceZ0) / (r.request.width - g.topWidth))
               : model::Json();
  out["above"] = JsonPlane(g.above);
  out["below"] = JsonPlane(g.below);
  // A frequency of 0 is written as null.
  out["frequency_hz"] = f > 0 ? model::Json(f) : model::Json();
  if (!r.coupled()) {
    out["single"] = JsonMode(r.single, f);
  } else {
    // An unsymmetric broadside pair has no even and odd modes.
    const bool modes = r.zdiff != 0;
    // For a pair, the even, odd, zdiff and zcomm keys are always present, null when there are no
    // modes. The matrices are written either way.
    out["even"] = modes ? JsonMode(r.even, f) : model::Json();
    out["odd"] = modes ? JsonMode(r.odd, f) : model::Json();
    out["zdiff_ohm"] = modes ? model::Json(r.zdiff) : model::Json();
    out["zcomm_ohm"] = modes ? model::Json(r.zcomm) : model::Json();
    out["c_matrix_f_per_m"] = JsonMatrix(r.c);
    out["c0_matrix_f_per_m"] = JsonMatrix(r.c0);
    out["l_matrix_h_per_m"] = JsonMatrix(r.l);
  }
  if (synthesis) {
    out["synthesis"] = {{"target_ohm", synthesis->target}, {"evaluations", synthesis->evaluations}};
  }
  // Same condition as the text report's conductor details.
  if (f > 0 || !r.request.frequencies.empty()) {
    out["roughness_model"] = RoughnessModelName(r.request.roughnessModel);
    model::Json conductors = model::Json::array();
    const ModeFigures& m = r.coupled() ? r.even : r.single;
    for (const ConductorLoss& c : m.conductors) {
      model::Json conductor = {{"name", c.name},
                               {"roughness_um",
                                {{"top", c.roughness[kTopFace]},
                                 {"bottom", c.roughness[kBottomFace]},
                                 {"sides", c.roughness[kSideFaces]}}}};
      // Only traces carry a DC resistance; every other conductor lists its roughness alone.
      if (c.trace) conductor["dc_resistance_ohm_per_m"] = c.dcResistance;
      conductors.push_back(std::move(conductor));
    }
    out["conductors"] = std::move(conductors);
  }
  if (!r.request.frequencies.empty()) {
    // The frequencies come from the request, and each mode gets one array per column, taken from
    // its computed sweep.
    model::Json sweep = {{"frequency_hz", r.request.frequencies}};
    for (const auto& [name, mode] : SweepModes(r)) {
      model::Json columns;
      for (const SweepColumn& c : SweepColumns()) columns[c.key] = JsonArray(mode->sweep, c.get);
      sweep[name] = std::move(columns);
    }
    out["sweep"] = std::move(sweep);
  }
  out["warnings"] = r.warnings;
  out["relative_error"] = r.relativeError;
  out["unknowns"] = r.unknowns;
  out["not_modelled"] = kNotModelled;
  // Serialised by model::JsonLines with a two-space indent.
  return model::JsonLines(out, "  ");
}

}  // namespace lines

namespace lines {

// All points of the first mode come first, then all points of the second; pairs list even before
// odd. Values are written unrounded, unlike the text table.
std::string LineSweepCsv(const LineResult& r) {
  std::ostringstream out;
  out << "mode,frequency_hz";
  for (const SweepColumn& c : SweepColumns()) out << ',' << c.key;
  out << '\n';
  for (const auto& [name, mode] : SweepModes(r)) {
    for (const FrequencyPoint& p : mode->sweep) {
      out << name << ',' << CsvNumber(p.frequency);
      for (const SweepColumn& c : SweepColumns()) out << ',' << CsvNumber(c.get(p));
      out << '\n';
    }
  }
  return out.str();
}

}  // namespace lines
