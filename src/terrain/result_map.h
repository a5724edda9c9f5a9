// The map of a finished run: its element results joined to the element geometries that
// `orvante delineate` wrote (or any GeoPackage or GeoJSON whose features carry an "element"
// field), burnt into a grid per quantity and drawn by gnuplot as four panels of a PNG image.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvante::terrain {

// The quantities of the map, in panel order.
inline constexpr int MapQuantityCount = 4;
// Titles with units of the quantities, in panel order.
extern const std::array<const char*, MapQuantityCount> MapQuantityTitles;

// An element's results: runoff depth [mm] and sediment yield [t/ha] over its contributing
// area, peak flow rate [mm/h], water balance error [%].
using TElementResult = std::array<double, MapQuantityCount>;

// The results of every element from a run's summary.json. Raises EInOutError naming the file
// when it is missing, unreadable or lacks an element's figures.
std::map<int, TElementResult> ReadElementResults(const std::filesystem::path& summaryJson);

// A north-up grid over the geometries, each quantity per pixel (NaN outside every element).
struct TResultGrid {
  double Left = 0.0, Top = 0.0, Pixel = 0.0;  // [map units]
  int Cols = 0, Rows = 0;
  std::array<std::vector<double>, MapQuantityCount> Values;
};

// Burns every feature of every layer of the geometries file into a grid of longSide pixels on
// its longer side: polygons by their centres, lines over every pixel they touch (drawn after
// the polygons, so channels show over their planes). Raises EInOutError naming the file when
// it cannot be read, has no "element" field or no geometry, or names an element the results
// do not hold.
TResultGrid RasterizeResults(const std::string& geometries,
                             const std::map<int, TElementResult>& results, int longSide);

// The gnuplot script drawing grid (its matrices written by WriteResultMatrices into dir)
// into png, titled title.
std::string ResultMapScript(const TResultGrid& grid, const std::filesystem::path& dir,
                            const std::filesystem::path& png, const std::string& title);
// Writes the quantity matrices of grid into dir as quantity-N.txt, "NaN" outside the elements.
void WriteResultMatrices(const TResultGrid& grid, const std::filesystem::path& dir);

}  // namespace orvante::terrain
