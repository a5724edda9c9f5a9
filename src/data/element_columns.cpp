// The column table of the catchment file and the sensible-range warnings built from it.
// Sensible ranges are wide on purpose: they catch unit mix-ups (conductivity in m/s instead
// of mm/h, D50 in mm instead of micrometres, a percentage instead of a fraction), not ordinary
// soils. A range applies to the element kinds that use the column (rill columns of a channel
// and channel columns of a plane take any value); where the model divides by a value, 0 is
// outside the range (Positive below).
#include "data/element_columns.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/number_format.h"

namespace orvante {

namespace {

using T = TColumnType;
// A range entered the wrong way round counts as no range too, and its column then goes unchecked
// without a message, so keep low <= high in each real range. Equal ends are still a range: one
// that accepts a single value.
constexpr double NoLow = 1.0;  // SensibleLow > SensibleHigh: the column has no range
constexpr double NoHigh = 0.0;
// Upper end for the element's own number and for the columns that refer to other elements. Those
// references start at 0, which means none, while the element's own number starts at 1.
constexpr double MaxNumber = 999999.0;  // largest sensible element number

// Builds the row of a floating-point column. The integer member pointer stays null, so a reader of
// the row must look at Type before it picks a pointer. RangeKinds and LowExcluded are not given
// here and keep the defaults of TElementColumn; Positive sets them where a column needs it.
constexpr TElementColumn Real(int column, const char* field, double TElement::*member,
                              const char* unit, const char* meaning, double low, double high) {
  return {column, field, T::Real, member, nullptr, unit, meaning, low, high};
}
// A range whose low end is excluded, for the element kinds that divide by the value.
constexpr TElementColumn Positive(TElementColumn column, TRangeKinds kinds) {
  // The parameter is a by-value copy, so the row built by Real is changed here and returned while
  // the table is still being built at compile time. The kinds left out are not checked at all: a
  // Width of 0 is reported for a plane but accepted for a channel.
  column.RangeKinds = kinds;
  // Excludes the low end itself, whatever it is: for MaxMoisture of a plane, 0.03 is reported and
  // 0.031 passes.
  column.LowExcluded = true;
  return column;
}
// Counterpart of Real for whole-number columns: the floating-point pointer is null and the unit is
// left blank. The range ends are doubles as well, so that one comparison serves both types.
constexpr TElementColumn Integer(int column, const char* field, std::int32_t TElement::*member,
                                 const char* meaning, double low, double high) {
  return {column, field, T::Integer, nullptr, member, "", meaning, low, high};
}

// Rows stand in column order, and the number in a row must agree with its place: the short title
// is looked up by Column - 1, while users of the span may go by position. The array size is fixed,
// so one row too many does not compile, but a missing row does and leaves the last one at its
// defaults. A new column needs its row here and its title at the same place in shortTitles.
constexpr std::array<TElementColumn, ElementColumnCount> columns{{
    {1, "ElementKind", T::Kind, nullptr, nullptr, "",
     "1 plane, 2 channel; any other value repeats the kind of the row above", NoLow, NoHigh},
    Integer(2, "InputElementNo", &TElement::InputElementNo,
            "element number, used by the connectivity columns", 1, MaxNumber),
    Positive(Real(3, "Width", &TElement::Width, "m", "width of a plane (across the flow)", 0, 2000),
             TRangeKinds::Planes),
    // A channel of length 0 passes its upper inflow through unchanged.
    Positive(Real(4, "Length", &TElement::Length, "m", "length along the flow", 0, 5000),
             TRangeKinds::Planes),
    Integer(5, "UpperPlane", &TElement::UpperPlane,
            "number of the plane draining into the upper end; 0 none", 0, MaxNumber),
    Real(6, "SatConductivity", &TElement::SatConductivity, "mm/h",
         "saturated hydraulic conductivity", 0, 300),
    Positive(Real(7, "CapillaryDrive", &TElement::CapillaryDrive, "mm",
                  "effective net capillary drive", 0, 1000),
             TRangeKinds::Planes),
    Positive(
        Real(8, "BottomWidth", &TElement::BottomWidth, "m", "bottom width of a channel", 0, 50),
        TRangeKinds::Channels),
    Real(9, "Porosity", &TElement::Porosity, "fraction", "soil porosity", 0, 0.8),
    Real(10, "InitialMoisture", &TElement::InitialMoisture, "v/v",
         "initial volumetric soil moisture", 0, 0.7),
    Positive(Real(11, "MaxMoisture", &TElement::MaxMoisture, "v/v",
                  "maximum volumetric soil moisture", 0.03, 0.8),
             TRangeKinds::Planes),
    Real(12, "D50", &TElement::D50, "micrometres", "median particle size", 1, 2000),
    Real(13, "SpecificGravity", &TElement::SpecificGravity, "Mg/m^3",
         "particle density; 0 or less means 2.65", 0, 3),
    Real(14, "Erodibility", &TElement::Erodibility, "g/J", "detachability of the soil by raindrops",
         0, 10),
    Real(15, "Cohesion", &TElement::Cohesion, "kPa", "soil cohesion", 0, 50),
    Positive(Real(16, "NonErodibleDepth", &TElement::NonErodibleDepth, "m",
                  "depth to a non-erodible layer; also the depth of the soil layer of the "
                  "infiltration",
                  0, 5),
             TRangeKinds::Planes),
    Integer(17, "RockEmbeddedCode", &TElement::RockEmbeddedCode,
            "with a rock cover: 1 fragments embedded in the surface, -1 not embedded", -1, 1),
    {18, "", T::Unused, nullptr, nullptr, "", "read and not used", NoLow, NoHigh},
    Real(19, "RockCover", &TElement::RockCover, "fraction", "rock fragment cover of the surface", 0,
         1),
    Real(20, "RockContent", &TElement::RockContent, "v/v", "rock fragment content of the soil", 0,
         1),
    Real(21, "RillCount", &TElement::RillCount, "", "number of rills across the element; 0 none", 0,
         10000),
    Real(22, "InputRillWidth", &TElement::InputRillWidth, "m", "rill width; 0 no rills", 0, 2),
    Real(23, "RillDepth", &TElement::RillDepth, "m", "rill depth", 0, 1),
    Real(24, "RillSideSlope", &TElement::RillSideSlope, "", "side slope of the rill walls", 0, 10),
    Positive(Real(25, "RillSlope", &TElement::RillSlope, "m/m",
                  "slope along the rills; the bed slope of a channel", 0, 1),
             TRangeKinds::Planes),
    Real(26, "InterrillSlope", &TElement::InterrillSlope, "m/m",
         "slope of the interrill areas towards the rills", 0, 1.5),
    Real(27, "ManningRill", &TElement::ManningRill, "s/m^(1/2)",
         "roughness n of the flow law in the rills (not a Manning n); of the bed of a channel",
         0.005, 0.5),
    Positive(Real(28, "ManningInterrill", &TElement::ManningInterrill, "s/m^(1/2)",
                  "roughness n of the flow law between the rills (not a Manning n)", 0, 0.5),
             TRangeKinds::Planes),
    Real(29, "Roughness", &TElement::Roughness, "cm/m", "surface (random) roughness", 0, 10),
    Real(30, "RecessionFactor", &TElement::RecessionFactor, "mm",
         "recession factor: depth at which the surface is fully wetted", 0, 200),
    Real(31, "RillShapeFlag", &TElement::RillShapeFlag, "",
         "0 or less: rills taper toward the top; above 0: constant rill size", NoLow, NoHigh),
    Real(32, "VegetationCover", &TElement::VegetationCover, "fraction", "canopy cover", 0, 1),
    Real(33, "PlantHeight", &TElement::PlantHeight, "m", "plant height", 0, 40),
    Real(34, "PlantBasalArea", &TElement::PlantBasalArea, "fraction", "plant basal area", 0, 1),
    Real(35, "PlantStemAngle", &TElement::PlantStemAngle, "degrees",
         "angle of the plant stems from the horizontal", 0, 90),
    Integer(36, "LeafShape", &TElement::LeafShape, "0 no stem flow, 1 bladed, 2 broad leaves", 0,
            2),
    Real(37, "MaxInterceptionStorage", &TElement::MaxInterceptionStorage, "mm",
         "maximum interception storage of the vegetation", 0, 10),
    Integer(38, "UpperChannel1", &TElement::UpperChannel1,
            "first channel draining into the upper end; 0 none", 0, MaxNumber),
    Integer(39, "RightPlane", &TElement::RightPlane,
            "plane draining into the right-hand side; 0 none", 0, MaxNumber),
    Integer(40, "UpperChannel2", &TElement::UpperChannel2,
            "second channel draining into the upper end; 0 none", 0, MaxNumber),
    Integer(41, "LeftPlane", &TElement::LeftPlane, "plane draining into the left-hand side; 0 none",
            0, MaxNumber),
    Positive(Real(42, "SideSlope1", &TElement::SideSlope1, "",
                  "right-hand bank slope of a channel (rise per unit run)", 0, 100),
             TRangeKinds::Channels),
    Positive(Real(43, "SideSlope2", &TElement::SideSlope2, "",
                  "left-hand bank slope of a channel (rise per unit run)", 0, 100),
             TRangeKinds::Channels),
    Real(44, "InfiltrationParam1", &TElement::InfiltrationParam1, "",
         "exponent of the soil moisture recovery between rain bursts", 0, 10),
    Real(45, "SoilTimeParam", &TElement::SoilTimeParam, "1/min",
         "rate at which cohesion and erodibility reach their values", 0, 10),
    Real(46, "InfiltrationParam2", &TElement::InfiltrationParam2, "1/min",
         "rate b of the conductivity time factor (1 + a exp(-b t))", 0, 10),
    Real(47, "InfiltrationParam3", &TElement::InfiltrationParam3, "",
         "amplitude a of the conductivity time factor; 0 constant conductivity", -1, 10),
}};

// The short titles of the catchment sheets, in column order.
constexpr std::array<std::string_view, ElementColumnCount> shortTitles{
    "kind",      "no",      "width",   "length",   "upper",     "ks",    "g",     "bw",
    "por",       "thi",     "ths",     "d50",      "sg",        "erod",  "coh",   "zne",
    "rockemb",   "unused",  "rockcov", "rockcont", "nrill",     "rillw", "rilld", "rillss",
    "rillslope", "irslope", "nrill",   "nirr",     "rough",     "recs",  "shape", "veg",
    "ph",        "basal",   "stem",    "leaf",     "intercept", "uc1",   "rp",    "uc2",
    "lp",        "ss1",     "ss2",     "ip1",      "stp",       "ip2",   "ip3"};
// The long titles of the unused column 18 (it has no field).
constexpr std::array<std::string_view, 2> unusedTitles{"unused", "Unused18"};

// Equality without regard to letter case. Texts of different length never match, so a prefix of a
// title is not enough, and blanks are not trimmed: the caller has to pass the bare title.
bool SameLetters(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // The cast matters for bytes above 127: where char is signed they would reach tolower as
    // negative numbers, for which its behaviour is undefined.
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The type of the member pointer selects the overload, so an entry of extraFields doesn't state
// its type. Exactly one of the two pointers is set, and a reader tells the type by which one is
// not null.
constexpr TElementExtraField Extra(const char* field, double TElement::*member,
                                   const char* meaning) {
  return {field, member, nullptr, meaning};
}
constexpr TElementExtraField Extra(const char* field, std::int32_t TElement::*member,
                                   const char* meaning) {
  return {field, nullptr, member, meaning};
}

// Fields that have no column in the catchment file: constants set by the reader, values derived
// from Length and results of a run. They carry no range and SensibleRangeWarnings does not look at
// them. The array takes its size from the entries, so one can be added without changing a count.
constexpr std::array extraFields{
    Extra("RainGauge", &TElement::RainGauge, "rain gauge index; the reader sets 1"),
    Extra("RainFactor", &TElement::RainFactor, "gauge rainfall multiplier; the reader sets 1"),
    Extra("OutputFlags", &TElement::OutputFlags, "optional output bits; the reader sets 4"),
    Extra("RockEmbeddedSign", &TElement::RockEmbeddedSign, "-1 or 1, derived before each element"),
    Extra("DetachmentExponent", &TElement::DetachmentExponent,
          "detachment exponent [1/mm]; the reader sets 2"),
    Extra("PondFlag", &TElement::PondFlag, "1 marks a pond element"),
    Extra("LengthWeight", &TElement::LengthWeight, "time weight of the solvers, from Length"),
    Extra("NodeCount", &TElement::NodeCount, "computational nodes, from Length"),
    Extra("ContributingArea", &TElement::ContributingArea, "[m^2] set by a run"),
    Extra("NetRainDepth", &TElement::NetRainDepth, "[m] set by a run"),
    Extra("ElementCounter", &TElement::ElementCounter, "hydrograph store index, set by a run"),
    Extra("SatConductivitySI", &TElement::SatConductivitySI, "[m/s] set by a run"),
    Extra("SatConductivityPerMinute", &TElement::SatConductivityPerMinute, "[mm/min] set by a run"),
    Extra("TotalInterception", &TElement::TotalInterception, "[mm] set by a run"),
    Extra("RemainingStorage", &TElement::RemainingStorage, "[m^3] set by a run"),
    Extra("InfiltrationVolume", &TElement::InfiltrationVolume, "[m^3] set by a run"),
};

// Text of the accepted range for a warning. For Width it joins "above ", the low end 0, " .. ",
// the high end 2000 and the unit m; without LowExcluded the text starts at the low end. It is
// meant for columns with a range; the no-range marker would be printed as 1 to 0.
std::string RangeText(const TElementColumn& column) {
  std::string text = (column.LowExcluded ? "above " : "") + FormatGeneral(column.SensibleLow) +
                     " .. " + FormatGeneral(column.SensibleHigh);
  const char* unit = column.Unit;
  if (*unit != '\0') text += std::string(" ") + unit;
  return text;
}

// Decides by the kind of the element whether the column's range is checked. A thalweg is neither
// plane nor channel, so only the ranges without a restriction apply to it.
bool RangeApplies(const TElementColumn& column, const TElement& element) {
  switch (column.RangeKinds) {
    case TRangeKinds::Planes:
      return element.ElementKind == TElementKind::Plane;
    case TRangeKinds::Channels:
      return element.ElementKind == TElementKind::Channel;
    default:
      return true;
  }
}

}  // namespace

// The span points into a constant table of static storage duration, so it stays valid for the
// whole run and can be kept without a copy. Entry i describes column i + 1.
std::span<const TElementColumn> ElementColumns() {
  return columns;
}

std::span<const TElementExtraField> ElementExtraFields() {
  return extraFields;
}

// Accepts the short title or the field name, in any letter case: column 16 answers to "zne" and to
// "NonErodibleDepth".
bool IsTitleOf(const TElementColumn& column, std::string_view title) {
  if (SameLetters(title, shortTitles[static_cast<std::size_t>(column.Column - 1)])) return true;
  // Column 18 has no field name to compare with, so it is matched against its own list below.
  if (column.Type != T::Unused) return SameLetters(title, column.Field);
  return std::ranges::any_of(unusedTitles,
                             [title](std::string_view name) { return SameLetters(title, name); });
}

// True when the text is a title of some column, wherever it stands; whether it stands over the
// right column is for IsTitleOf to tell.
bool IsColumnTitle(std::string_view title) {
  return std::ranges::any_of(columns,
                             [title](const TElementColumn& c) { return IsTitleOf(c, title); });
}

// Names what IsTitleOf would accept, for use in a message: column 16 gives "NonErodibleDepth (or
// zne)", column 18 just "unused". A change to the accepted titles has to be made in both
// functions.
std::string ExpectedTitle(const TElementColumn& column) {
  const std::string_view shortTitle = shortTitles[static_cast<std::size_t>(column.Column - 1)];
  if (column.Type == T::Unused) return std::string(unusedTitles[0]);
  return std::string(column.Field) + " (or " + std::string(shortTitle) + ")";
}

// Collects the warnings without changing the catchment or stopping at the first: header first,
// then the elements in stored order and, within each, in column order. An empty result means
// nothing was found. The ranges are in the units of the file, so pass the catchment as loaded, not
// a copy whose values a run has converted.
std::vector<std::string> SensibleRangeWarnings(const TCatchment& catchment) {
  std::vector<std::string> warnings;
  const TCatchmentRec& header = catchment.TCatchmentRec;
  if (header.TimeUnits < 1 || header.TimeUnits > 3) {
    warnings.push_back("header: TimeUnits " + FormatInteger(header.TimeUnits) +
                       " is not 1 (seconds), 2 (minutes) or 3 (hours)");
  }
  // Written as a negation so that a NaN is reported too; TimeStep <= 0.0 would be false for it.
  // The same holds for SimulationTime.
  if (!(header.TimeStep > 0.0)) {
    warnings.push_back("header: TimeStep " + FormatGeneral(header.TimeStep) + " is not positive");
  }
  if (!(header.SimulationTime > 0.0)) {
    warnings.push_back("header: SimulationTime " + FormatGeneral(header.SimulationTime) +
                       " is not positive");
  }
  if (header.InfiltrationModel != 0 && header.InfiltrationModel != 1) {
    warnings.push_back("header: InfiltrationModel " + FormatInteger(header.InfiltrationModel) +
                       " is neither 0 (Parlange-Smith) nor 1 (Morel-Seytoux): no infiltration law");
  }
  for (int i = 0; i < catchment.StoredElementCount; ++i) {
    const TElement& element = catchment.Arr_elements[i];
    for (const TElementColumn& column : columns) {
      // This test must come before the value is read: the kind column and the unused column have
      // no member pointer, and only their missing range keeps the next statement from using a null
      // one. RillShapeFlag is skipped as well, since its sign alone carries the meaning.
      if (column.SensibleLow > column.SensibleHigh || !RangeApplies(column, element)) continue;
      // Every 32-bit integer is exact as a double, so the comparison below loses nothing for
      // element numbers.
      const double value = column.Type == T::Integer ? static_cast<double>(element.*column.Integer)
                                                     : element.*column.Real;
      // A NaN fails both forms of the comparison, so it is reported as outside the range.
      const bool aboveLow =
          column.LowExcluded ? value > column.SensibleLow : value >= column.SensibleLow;
      // The high end always belongs to the range: a plane 2000 m wide passes, and 2000.1 is
      // reported.
      if (aboveLow && value <= column.SensibleHigh) continue;
      // The row counts the stored elements from 1, so it finds the element even when its number is
      // wrong or repeated; it is not the line number in the file, where the header comes first.
      // One element can give several warnings, one for each column.
      warnings.push_back("element " + FormatInteger(element.ElementNo) + " (row " +
                         FormatInteger(i + 1) + "): " + column.Field + " = " +
                         FormatGeneral(value) + " is outside the sensible range " +
                         RangeText(column));
    }
  }
  return warnings;
}

}  // namespace orvante
