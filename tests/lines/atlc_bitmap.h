// atlc's input drawn from a line's geometry, and its report read back: for the comparison
// tests and the benchmark. atlc reads a 24-bit bitmap whose pure red, green and blue pixels are
// the live, grounded and negative conductors and whose other colours are dielectrics.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lines/line_geometry.h"

namespace atlc_bitmap {

inline constexpr std::uint32_t kGround = 0x00FF00;
inline constexpr std::uint32_t kLive = 0xFF0000;
inline constexpr std::uint32_t kNegative = 0x0000FF;
inline constexpr std::uint32_t kVacuum = 0xFFFFFF;

// A 24-bit bitmap, rows bottom up, each padded to four bytes.
inline void WriteBitmap(const std::string& path, int width, int height,
                        const std::vector<std::uint32_t>& topDownPixels) {
  const int row = (width * 3 + 3) / 4 * 4;
  std::string data;
  auto put32 = [&data](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto put16 = [&data](std::uint16_t v) {
    data.push_back(static_cast<char>(v & 0xFF));
    data.push_back(static_cast<char>(v >> 8));
  };
  const std::uint32_t imageSize = static_cast<std::uint32_t>(row * height);
  data += "BM";
  put32(54 + imageSize);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<std::uint32_t>(width));
  put32(static_cast<std::uint32_t>(height));
  put16(1);
  put16(24);
  put32(0);
  put32(imageSize);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = topDownPixels[static_cast<size_t>(y) * width + x];
      data.push_back(static_cast<char>(c & 0xFF));
      data.push_back(static_cast<char>((c >> 8) & 0xFF));
      data.push_back(static_cast<char>((c >> 16) & 0xFF));
    }
    data.append(static_cast<size_t>(row - width * 3), '\0');
  }
  std::ofstream(path, std::ios::binary)
      .write(data.data(), static_cast<std::streamsize>(data.size()));
}

// The full cross-section of a geometry as atlc's bitmap: pixel centres decide (a sheet takes
// the row of pixels from its level up), the frame is ground, traces right of the centre line are
// live and their mirror images live (a single trace, the even mode's drive) or negative (a pair:
// atlc then gives both modes). Each band's colour is made from its index and handed to atlc with
// its permittivity.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::map<std::uint32_t, double> permittivities;
};

inline Bitmap Draw(const lines::LineGeometry& g, double pixel, double sideWall) {
  Bitmap b;
  const double half = g.conductors.front().x1 + sideWall;
  b.width = static_cast<int>(std::lround(2 * half / pixel)) + 2;
  b.height = static_cast<int>(std::lround((g.zTop - g.zBottom) / pixel)) + 2;
  b.pixels.resize(static_cast<size_t>(b.width) * b.height);
  for (int row = 0; row < b.height; ++row) {
    const int j = b.height - 1 - row;  // from the bottom
    const double z = g.zBottom + (j - 0.5) * pixel;
    for (int i = 0; i < b.width; ++i) {
      const double x = -half + (i - 0.5) * pixel;
      std::uint32_t colour = kVacuum;
      if (i == 0 || j == 0 || i == b.width - 1 || j == b.height - 1) {
        colour = kGround;
      } else {
        for (size_t k = 0; k < g.bands.size(); ++k) {
          if (z > g.bands[k].z0 && z < g.bands[k].z1 && g.bands[k].erel != 1) {
            colour = 0x101010 + static_cast<std::uint32_t>(k) * 0x202020;
            b.permittivities[colour] = g.bands[k].erel;
          }
        }
        const lines::Conductor& t = g.conductors.front();
        // A sheet is one row of pixels: the row from its level up.
        const bool inZ =
            t.z1 > t.z0 ? z > t.z0 && z < t.z1
                        : j == 1 + static_cast<int>(std::floor((t.z0 - g.zBottom) / pixel + 1e-6));
        if ((t.x0 == 0 || std::fabs(x) > t.x0) && std::fabs(x) < t.x1 && inZ) {
          colour = x > 0 || !g.coupled ? kLive : kNegative;
        }
      }
      b.pixels[static_cast<size_t>(row) * b.width + i] = colour;
    }
  }
  return b;
}

// atlc's figures at zero pixel size. A thick conductor drawn as pixels is exact where the
// sizes are whole pixels; the error left is the difference scheme's at the conductors' right-
// angled corners, whose field goes as r^(-1/3): it falls as h^(4/3) with the pixel size h.
// From two sizes.
inline double ExtrapolateThick(double h1, double v1, double h2, double v2) {
  const double a = std::pow(h1, 4.0 / 3), b = std::pow(h2, 4.0 / 3);
  return v2 + (v2 - v1) * b / (a - b);
}

// A sheet is drawn one pixel thick: a strip of thickness h, whose figures move as
// h·(b + c·ln h) (Wheeler's thin-strip correction). Fits v = v0 + b·h + c·h·ln h through three
// sizes and returns v0.
inline double ExtrapolateSheet(const double* h, const double* v) {
  double m[3][4];
  for (int i = 0; i < 3; ++i) {
    m[i][0] = 1;
    m[i][1] = h[i];
    m[i][2] = h[i] * std::log(h[i]);
    m[i][3] = v[i];
  }
  for (int col = 0; col < 3; ++col) {  // Gauss-Jordan; the columns are independent for h apart
    int pivot = col;
    for (int r = col + 1; r < 3; ++r) {
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    }
    for (int k = 0; k < 4; ++k) std::swap(m[col][k], m[pivot][k]);
    for (int r = 0; r < 3; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int k = 0; k < 4; ++k) m[r][k] -= f * m[col][k];
    }
  }
  return m[0][3] / m[0][0];
}

// atlc's figures by name ("Zo", "Zodd", "Er_even", ...) from its one-line report.
// `cutoff` is atlc's convergence criterion (-c); 0 keeps its default, 1e-4.
inline std::map<std::string, double> RunAtlc(const std::string& atlc, const Bitmap& b,
                                             const std::string& folder, double cutoff = 0) {
  const std::string bitmap = folder + "/line.bmp";
  WriteBitmap(bitmap, b.width, b.height, b.pixels);
  std::ostringstream command;
  command << atlc << " -s -S";
  if (cutoff > 0) command << " -c " << cutoff;
  for (const auto& [colour, er] : b.permittivities) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", colour);
    command << " -d " << hex << "=" << er;
  }
  const std::string reportPath = folder + "/report.txt";
  command << " " << bitmap << " > " << reportPath << " 2>&1";
  if (std::system(command.str().c_str()) != 0) return {};
  std::ifstream in(reportPath, std::ios::binary);
  const std::string report((std::istreambuf_iterator<char>(in)), {});
  std::map<std::string, double> figures;
  for (size_t pos = 0; (pos = report.find('=', pos)) != std::string::npos; ++pos) {
    size_t start = report.rfind(' ', pos - 1);
    start = start == std::string::npos ? 0 : start + 1;
    figures[report.substr(start, pos - start)] = std::atof(report.c_str() + pos + 1);
  }
  return figures;
}

}  // namespace atlc_bitmap
