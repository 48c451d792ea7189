// Writes a large generated project file for the speed benchmarks: a header, a metal type list,
// a box of dielectric layers and many polygon records (planar, via and brick), deterministic
// for a given seed.
//
// usage: make_big_son OUTPUT [POLYGONS=300000] [LEVELS=10] [METALS=40] [--crlf]
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A small deterministic generator, the same numbers on every machine.
class Lcg {
 public:
  explicit Lcg(uint64_t seed) : state_(seed) {}
  uint32_t Next() {
    // Returns the top 31 bits of the 64-bit state.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // n must be positive; the modulo spreads Next over 0 to n - 1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint64_t state_;
};

class Writer {
 public:
  Writer(FILE* out, bool crlf) : out_(out), eol_(crlf ? "\r\n" : "\n") {}
  void Line(const std::string& text) {
    buffer_ += text;
    buffer_ += eol_;
    // Output collects in memory and is written once it passes 1 MiB, so most writes are large.
    if (buffer_.size() > (1 << 20)) Flush();
  }
  // Must be called once more at the end, or up to a megabyte of lines stays unwritten.
  void Flush() {
    fwrite(buffer_.data(), 1, buffer_.size(), out_);
    buffer_.clear();
  }

 private:
  FILE* out_;
  const char* eol_;
  std::string buffer_;
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Output longer than 511 characters is cut off by vsnprintf.
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// A vertex in micrometres with the two decimals a drawn layout has.
std::string Vertex(Lcg& random) {
  // For example, "1234.05 87.90": %02d keeps two fractional digits when the value is below 10.
  return Format("%d.%02d %d.%02d", random.Below(4000), random.Below(100), random.Below(4000),
                random.Below(100));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s OUTPUT [POLYGONS] [LEVELS] [METALS] [--crlf]\n", argv[0]);
    return 2;
  }
  long polygons = 300000;
  int levels = 10;
  int metals = 40;
  bool crlf = false;
  int position = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--crlf") == 0) {
      crlf = true;
      continue;
    }
    const long value = std::strtol(argv[i], nullptr, 10);
    // strtol gives 0 for text that is not a number, so such text is refused along with zero and
    // negatives.
    if (value <= 0) {
      fprintf(stderr, "not a positive number: %s\n", argv[i]);
      return 2;
    }
    // Numbers fill polygons, levels and metals in order; a fourth number is counted but not used.
    if (position == 0) polygons = value;
    if (position == 1) levels = static_cast<int>(value);
    if (position == 2) metals = static_cast<int>(value);
    ++position;
  }
  // Binary mode writes the chosen line ending unchanged on every platform.
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    perror(argv[1]);
    return 1;
  }
  Writer w(out, crlf);
  // A fixed seed makes the same arguments give the same file.
  Lcg random(20261216);

  w.Line("FTYP SONPROJ 16 ! Sonnet Project File");
  w.Line("VER 16.56");
  w.Line("HEADER");
  w.Line("DAT 12/16/2026 08:00:00");
  w.Line("END HEADER");
  w.Line("DIM");
  w.Line("CON /OH");
  w.Line("IND NH");
  w.Line("LNG UM");
  w.Line("FREQ GHZ");
  w.Line("RES OH");
  w.Line("CAP PF");
  w.Line("ANG DEG");
  w.Line("END DIM");
  w.Line("GEO");
  w.Line("TMET \"Free Space\" 0 FREESPACE 376.7303136 0 0 0");
  w.Line("BMET \"Lossless\" 0 SUP 0 0 0 0");
  static const char* const kinds[] = {"NOR", "TMM", "SUP", "NAT", "VOL"};
  for (int m = 0; m < metals; ++m) {
    // Metal kinds repeat every five metals: NOR, TMM, SUP, NAT, VOL.
    const char* kind = kinds[m % 5];
    const double sigma = 1e7 + 1e6 * m;
    if (std::strcmp(kind, "NOR") == 0) {
      w.Line(Format("MET \"Metal %d\" %d NOR %g 0 %g", m, m + 1, sigma, 0.5 + 0.25 * (m % 8)));
    } else if (std::strcmp(kind, "TMM") == 0) {
      w.Line(Format("MET \"Metal %d\" %d TMM %g 0 %g 4", m, m + 1, sigma, 1.0 + 0.5 * (m % 6)));
    } else if (std::strcmp(kind, "SUP") == 0) {
      w.Line(Format("MET \"Metal %d\" %d SUP %g 0 0 0", m, m + 1, 0.001 * (m + 1)));
    } else if (std::strcmp(kind, "NAT") == 0) {
      w.Line(Format("MET \"Metal %d\" %d NAT %g 0.02", m, m + 1, 0.01 * (m + 1)));
    } else {
      w.Line(Format("MET \"Metal %d\" %d VOL %g SOLID %g", m, m + 1, sigma, 0.5 + 0.1 * m));
    }
  }
  // One dielectric layer more than there are metal levels.
  w.Line(Format("BOX %d 4000 4000 4000 4000 20 0", levels));
  // Writes levels + 1 layers; layer 0 is 1000 thick with relative permittivity 1 and zero loss.
  for (int l = 0; l <= levels; ++l) {
    w.Line(Format("      %g %g 1 %g 0 0 0 \"Layer %d\"", l == 0 ? 1000.0 : 2.5 + (l % 7) * 1.5,
                  l == 0 ? 1.0 : 2.2 + 0.3 * (l % 9), l == 0 ? 0.0 : 0.0002 * l, l));
  }
  w.Line(Format("NUM %ld", polygons));
  for (long p = 0; p < polygons; ++p) {
    const int level = random.Below(levels);
    // Each metal type sits on a few levels, as in a real process.
    const int metal = (level * 4 + random.Below(4)) % metals;
    const int kind = random.Below(100);
    const int vertices = 4 + random.Below(6);
    // About 8 in 100 polygons are vias, but only where a level lies below; on the last level a
    // kind below 8 falls through to the brick branch.
    if (kind < 8 && level + 1 < levels) {
      w.Line("VIA POLYGON");
      // The vertex count is one more than vertices, because the first vertex is written again to
      // close the ring.
      w.Line(Format("%d %d %d V %ld 1 1 100 100 0 0 0 Y", level, vertices + 1, metal, p + 1));
      // About one via in ten goes to GND instead of the next level.
      w.Line(random.Below(10) == 0 ? "TOLEVEL GND RING COVERS"
                                   : Format("TOLEVEL %d RING COVERS", level + 1));
    } else if (kind < 10) {
      w.Line("BRI POLY");
      w.Line(Format("%d %d %d B %ld 1 100 100 0 0 0 Y", level, vertices + 1, metal, p + 1));
    } else {
      // Kinds 10 to 29 get a MET POL line, and 10 to 14 also get a layer name line.
      if (kind < 30) w.Line("MET POL");
      w.Line(Format("%d %d %d N %ld 1 100 100 0 0 0 Y", level, vertices + 1, metal, p + 1));
      if (kind < 15) w.Line(Format("TLAYNAM L%d INH", level));
    }
    const std::string first = Vertex(random);
    w.Line(first);
    for (int v = 1; v < vertices; ++v) w.Line(Vertex(random));
    w.Line(first);
    w.Line("END");
  }
  w.Line("DIM");
  w.Line("STD 1 2 0.3 0 0.3 0");
  w.Line("END");
  w.Line("END GEO");
  // Writes whatever is still buffered before the file is closed.
  w.Flush();
  // Errors from buffered writes may only surface at fclose, so its result is checked.
  if (std::fclose(out) != 0) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
