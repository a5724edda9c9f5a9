// The terrain commands as the command line calls them: orvante delineate (a catchment file and
// element geometries from an elevation model) and orvante map (a run's element results drawn on
// the geometries). They live in the plug-in orvante-terrain.so with the GDAL library they need,
// so that a program that never delineates or maps does not load GDAL (and its start stays
// short). This header needs no GDAL: the command line includes it to fill the options and
// call the plug-in's entry points.
#pragma once

#include <string>
#include <vector>

namespace orvante::terrain {

// orvante delineate DEM --outlet X,Y -o DIR.
struct TDelineateOptions {
  std::string Dem;
  std::vector<double> Outlet;
  double Threshold = 0.0;   // [m^2]; 0: DefaultThresholdFraction of the catchment
  double SnapRadius = 0.0;  // [m]; 0: DefaultSnapCells cells
  std::string Soils, SoilTable, SoilField;
  std::string Landuse, LanduseTable, LanduseField;
  std::vector<std::string> PlaneValues, ChannelValues;
  double Duration = 120.0;  // [min]
  double TimeStep = 0.25;   // [min]
  std::string OutputDir;
};

// Fills depressions, routes flow (D8), snaps the outlet to the cell of largest accumulation
// within the snapping radius, extracts the channels whose contributing area reaches the
// threshold and abstracts the catchment into planes and channels (abstraction.h); parameters
// come from the defaults, the soil and land-use class maps with their tables, and the values
// set for every plane and channel. Writes DIR/catchment.txt and DIR/elements.gpkg, each whole
// (written beside its name and renamed over it), and prints a summary unless quiet. Raises
// EConvertError for unusable input, EOutputError when DIR cannot be written.
void Delineate(const TDelineateOptions& options, bool quiet);

// orvante map OUTPUT_DIR ELEMENTS [-o FILE].
struct TMapOptions {
  std::string OutputDir;
  std::string Geometries;
  std::string Png;
  std::string Gnuplot = "gnuplot";
};

// Draws the run's element results (runoff depth, peak flow rate, sediment yield, water balance
// error; result_map.h) on the element geometries as a PNG image with gnuplot, written beside
// the target (default OUTPUT_DIR/map.png) and renamed over it. Raises EConvertError for
// unusable input, EOutputError or EInOutError when the image cannot be drawn or written.
void Map(const TMapOptions& options, bool quiet);

// The plug-in: its file name and the entry points it exports (extern "C", so that their names
// are plain), which call Delineate and Map.
inline constexpr const char* TerrainPluginFileName = "orvante-terrain.so";
inline constexpr const char* DelineateSymbol = "OrvanteDelineate";
inline constexpr const char* MapSymbol = "OrvanteMap";
using TDelineateEntry = void (*)(const TDelineateOptions& options, bool quiet);
using TMapEntry = void (*)(const TMapOptions& options, bool quiet);

}  // namespace orvante::terrain
