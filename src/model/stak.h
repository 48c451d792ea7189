// The stack-up model: dielectric layers top to bottom, metals on levels, vias between levels.
// Lengths are micrometres, conductivities siemens per metre; 1e20 is a lossless conductor.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/str_util.h"

namespace model {

// Field readers of the line-oriented files: a missing or bad value reads as 0 or empty text.
double GetFloatField(int n, std::string_view line);
// The same for the text of one field already cut from its line.
double FloatFromField(std::string_view field);
int IntFromField(std::string_view field);
int GetIntField(int n, std::string_view line);
std::string GetTextField(int n, std::string_view line);

class TMetal;

class TDielectric {
 public:
  double thickness = 0;
  double erel = 1;
  double mrel = 1;
  double tane = 0;
  double tanm = 0;
  double sigma = 0;
  std::string name = "new";
  std::vector<TMetal*> MetalsOnLevel;  // not owned; filled by Tstak::SetDependencies
  double zmin = 0;
  double zmax = 0;
  double slm_zpos = 0;

  static std::unique_ptr<TDielectric> CreateFromScratch();
  static std::unique_ptr<TDielectric> CreateFromString(std::string_view line);
  std::unique_ptr<TDielectric> Clone() const;
  std::string GetAsString() const;

  TMetal* GetMetalOnLevel(int index) const;
  int GetMetalCountOnLevel() const { return static_cast<int>(MetalsOnLevel.size()); }
};

// What a metal and a via share: a conductor of some material and model, placed on a level and
// a layout layer, with its mappings.
class TConductor {
 public:
  std::string MetalName;
  std::string LayerName;
  double growth = 0;
  double Rdc = 0;
  double Rrf = 0;
  double Xdc = 0;
  double Ls = 0;
  int color = 1;
  std::string SonLevel;
  std::string SonMetalType;
  double sigma = kInfiniteSigma;
  double thickness = 0;
  double currentRatio = 0;
  int numSheets = 2;
  std::string filltype = "Default";
  double slm_zpos = 0;
  int son_index = -1;
  std::string DXFLayer;
  std::string GDSLayer;

 protected:
  TConductor(std::string name, std::string type, double thick)
      : MetalName(std::move(name)), SonMetalType(std::move(type)), thickness(thick) {}
  // A clone is a new entry of the same material: not on a level or layer, nor mapped.
  void ClearPlacement();
};

class TMetal : public TConductor {
 public:
  TMetal() : TConductor("NewMetal", "ThickMetalModel", 0) {}

  std::string crossSection;
  double topRough = 0;
  double botRough = 0;
  int xmin = 1;
  int xmax = 100;
  int ymin = 1;
  int ymax = 100;
  std::string useEdgeMesh = "EdgeMeshOn";

  static std::unique_ptr<TMetal> CreateFromScratch();
  static std::unique_ptr<TMetal> CreateLossLess();
  static std::unique_ptr<TMetal> CreateFromMETALString(std::string_view line);
  static std::unique_ptr<TMetal> CreateFromMATERIALString(std::string_view line);
  std::unique_ptr<TMetal> Clone() const;

  // Placed on a level and a layout layer: written as a METAL line, else as MATERIAL.
  bool IsPlaced() const { return !SonLevel.empty() && !LayerName.empty(); }
  std::string GetAsString() const;
};

// The sheet resistance of a metal in Ohm per square, the one rule of the tables, the dialog,
// the drawing, the writers and the line calculator: Rdc when it is set (above 0), else
// 1/(sigma t) from the conductivity and the thickness (µm). A resistor model is a sheet whose
// film has that conductivity and thickness. 0 is lossless (an INF conductivity, or no
// thickness to carry a finite one); +infinity a film that conducts nothing (conductivity 0).
double SheetResistance(const TMetal& metal);
// Whether the metal gives a finite sheet resistance of its own: an Rdc, or a finite
// conductivity above 0 over a thickness. A resistor without one is a short.
bool HasSheetResistance(const TMetal& metal);
// A metal whose loss is its sheet resistance rather than the skin effect of its conductivity:
// a resistor model, or any metal with an Rdc.
bool IsResistiveMetal(const TMetal& metal);

class TVia : public TConductor {
 public:
  TVia() : TConductor("NewVia", "Volume", 10) {}

  std::string SonToLevel;
  std::string pads = "PadsOff";
  double fillfactor = 100;
  std::string voltype = "Solid";

  static std::unique_ptr<TVia> CreateFromScratch();
  static std::unique_ptr<TVia> CreateLossLess();
  static std::unique_ptr<TVia> CreateFromVIAString(std::string_view line);
  static std::unique_ptr<TVia> CreateFromVMATERIALString(std::string_view line);
  std::unique_ptr<TVia> Clone() const;

  // Placed between two levels on a layout layer: written as a VIA line, else as VMATERIAL.
  bool IsPlaced() const { return !LayerName.empty() && !SonLevel.empty() && !SonToLevel.empty(); }
  // A VIA line's tail writes "PadsOff" for empty pads and 100 for a zero fill factor; the via
  // itself stays as it is (see RepairViaTail).
  std::string GetAsString() const;
};

class Tstak;

// The metals and vias of a stack-up by layer name, for the mapping lines of a read: a mapping
// names the entries read before it. Entries are indexed as they are appended to the lists, so
// a read of many entries and mappings costs one look-up per mapping instead of a walk over
// every entry. Only valid while entries are appended and no layer name changes.
class LayerNameIndex {
 public:
  // The positions in MetalList and ViaList of the entries with this layer name, in order.
  struct Entries {
    std::vector<size_t> metals, vias;
  };
  const Entries* Find(const Tstak& stak, const std::string& layerName);

 private:
  size_t metalsSeen_ = 0;
  size_t viasSeen_ = 0;
  std::unordered_map<std::string, Entries> byName_;
};

class Tstak {
 public:
  std::vector<std::unique_ptr<TDielectric>> DielectricList;  // index 0 is the top layer
  std::vector<std::unique_ptr<TMetal>> MetalList;
  std::vector<std::unique_ptr<TVia>> ViaList;
  double FreeSpaceHeight = 1000;
  double MinDisplayThick = 0.01;
  double MaxDisplayThick = 5.0;
  int DisplayMode = 0;

  int DielectricCount() const { return static_cast<int>(DielectricList.size()); }
  TDielectric* GetDielectric(int n) const;
  void RemoveDielectric(int index);
  // Takes the dielectric when the index is 0..count; otherwise it is discarded.
  void InsertDielectric(int index, std::unique_ptr<TDielectric> dielectric);
  int MetalCount() const { return static_cast<int>(MetalList.size()); }
  TMetal* GetMetal(int n) const;
  int ViaCount() const { return static_cast<int>(ViaList.size()); }
  TVia* GetVia(int n) const;

  // "TOP" is -1, decimal k the bottom face of dielectric k, "GND" the count; -2 not placed.
  int LayerStringToNumber(std::string_view level) const;
  std::string LayerNumberToString(int n) const;
  // The one name of the face a level names: the bottom face is "GND" whether a file wrote
  // "GND" or its number; text that names no face comes back as it is.
  std::string LevelName(std::string_view level) const;
  // The number of the face a level names: GND gives count - 1, the bottom face's own number.
  int FaceNumber(std::string_view level) const;
  TMetal* GetMetalAtLevel(std::string_view level, int index) const;
  int GetMetalCountAtLevel(std::string_view level) const;
  // The metals on face k (-1 the top face), in list order. The bottom face is both level
  // count-1 and "GND" (number count): the metals of either. Needs SetDependencies.
  std::vector<TMetal*> MetalsOnFace(int k) const;

  bool ExistDXFMappings() const;
  bool ExistGDSMappings() const;
  int GetLevelFromLayername(std::string_view layerName) const;

  // The metals placed on each level 0..count-1, in metal-list order ("GND" is on none).
  std::vector<std::vector<TMetal*>> MetalsByLevel() const;
  // Recomputes each dielectric's metals on its level and the drawing heights.
  void SetDependencies();

  // One line of a native file into the model; unknown or failing lines are dropped. A reader
  // of many lines gives the index it keeps for the mapping lines.
  void ParseStakString(std::string_view line, LayerNameIndex* index = nullptr);
  // A GDSLAYER or DXFLAYER line: maps every entry already read with that layer name.
  void AddMapping(std::string_view line, LayerNameIndex* index = nullptr);

 private:
  void RenumberLevels(int index, bool inserted);
};

}  // namespace model
