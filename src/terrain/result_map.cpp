/*
 * Joins a run's per-element figures to element geometries and prepares what gnuplot needs to draw
 * them. ReadElementResults supplies the figures, RasterizeResults burns them into one pixel grid
 * per quantity, and WriteResultMatrices and ResultMapScript turn that grid into text matrices and
 * the script that plots them. The position of a quantity in TElementResult is the link throughout:
 * it selects the value to burn, the grid, the matrix file and the panel title. The script refers
 * to the matrices by name, so both functions must be given the same folder and the files must
 * exist before gnuplot runs.
 */
#include "terrain/result_map.h"

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/errors.h"
#include "base/gnuplot_text.h"
#include "base/number_format.h"
#include "reports/report_files.h"
#include "terrain/raster_io.h"

namespace orvante::terrain {

// The order must match the values that ReadElementResults stores for each element, or panels would
// carry the wrong titles.
const std::array<const char*, MapQuantityCount> MapQuantityTitles{
    "Runoff depth [mm]", "Peak flow rate [mm/h]", "Sediment yield [t/ha]",
    "Water balance error [%]"};

namespace {

// 1 kg/m2 is 10,000 kg on a hectare, which is 10 t/ha.
constexpr double KgPerSquareMetreToTonnesPerHectare = 10.0;
constexpr double MetresToMillimetres = 1000.0;

// Geometries[i] belongs to element Elements[i], so the two vectors must grow together. The
// geometries are owned copies that remain after the features they came from are gone.
struct TBurn {
  std::vector<std::unique_ptr<OGRGeometry>> Geometries;
  std::vector<int> Elements;
};

// The polygons and the lines of every layer with their element numbers.
std::array<TBurn, 2> ReadGeometries(GDALDataset& file, const std::string& path,
                                    const std::map<int, TElementResult>& results) {
  std::array<TBurn, 2> burns;  // polygons, lines
  for (OGRLayer* layer : file.GetLayers()) {
    // Every layer needs the field; one layer without it refuses the whole file.
    const int field = layer->GetLayerDefn()->GetFieldIndex("element");
    if (field < 0)
      throw EInOutError(path + ": layer " + layer->GetName() + " has no field element");
    for (auto& feature : *layer) {
      const OGRGeometry* geometry = feature->GetGeometryRef();
      if (geometry == nullptr) continue;
      const int element = feature->GetFieldAsInteger(field);
      // This check lets RasterizeResults look up each element later without meeting a missing one.
      if (!results.contains(element)) {
        throw EInOutError(path + ": element " + std::to_string(element) + " of layer " +
                          layer->GetName() +
                          " is not among the run's elements (the geometries of another "
                          "catchment?)");
      }
      // Flattening drops the Z and M variants, so a line with elevations still counts as a line.
      // Whatever is not a line goes with the polygons.
      const auto type = wkbFlatten(geometry->getGeometryType());
      const bool line = type == wkbLineString || type == wkbMultiLineString;
      burns[line ? 1 : 0].Geometries.emplace_back(geometry->clone());
      burns[line ? 1 : 0].Elements.push_back(element);
    }
  }
  if (burns[0].Geometries.empty() && burns[1].Geometries.empty()) {
    throw EInOutError(path + " holds no element geometry");
  }
  return burns;
}

}  // namespace

std::map<int, TElementResult> ReadElementResults(const std::filesystem::path& summaryJson) {
  std::ifstream in(summaryJson);
  if (!in)
    throw EInOutError("Cannot read " + summaryJson.string() +
                      ": not a finished run's output folder");
  std::map<int, TElementResult> results;
  try {
    const auto summary = nlohmann::json::parse(in);
    for (const auto& element : summary.at("elements")) {
      const auto& figures = element.at("figures");
      // A missing name or a value that is not a number throws a JSON exception, which the handler
      // below turns into an EInOutError naming the file.
      const auto value = [&](const char* name) {
        return figures.at(name).at("value").get<double>();
      };
      const double area = value("ContributingArea");
      // An element with no contributing area gets a depth and a yield of 0 instead of a division
      // by zero.
      const double perArea = area > 0.0 ? 1.0 / area : 0.0;
      // With an area of 1000, a runoff volume of 50 becomes 50 / 1000 * 1000 = 50 mm and a
      // sediment yield of 200 becomes 200 / 1000 * 10 = 2 t/ha. Peak flow and balance error are
      // taken unscaled. If an element number occurs twice, the later entry replaces the earlier.
      results[element.at("element").get<int>()] = {
          value("TotalRunoffVolume") * perArea * MetresToMillimetres, value("PeakFlowRate"),
          value("SedimentYield") * perArea * KgPerSquareMetreToTonnesPerHectare,
          value("BalanceErrorPercent")};
    }
  } catch (const nlohmann::json::exception& error) {
    throw EInOutError("Cannot read the element results of " + summaryJson.string() + ": " +
                      error.what());
  }
  return results;
}

TResultGrid RasterizeResults(const std::string& geometries,
                             const std::map<int, TElementResult>& results, int longSide) {
  RegisterGdal();
  TDataset file(GDALDataset::FromHandle(GDALOpenEx(
      geometries.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
  if (!file)
    throw EInOutError("Cannot read the element geometries " + geometries + ": " +
                      CPLGetLastErrorMsg());
  const auto burns = ReadGeometries(*file, geometries, results);
  // The envelope starts out empty and takes the first geometry's box on the first merge;
  // ReadGeometries has made sure there is at least one.
  OGREnvelope extent;
  for (const TBurn& burn : burns) {
    for (const auto& geometry : burn.Geometries) {
      OGREnvelope one;
      geometry->getEnvelope(&one);
      extent.Merge(one);
    }
  }
  TResultGrid grid;
  // An extent of 1200 by 500 with longSide 600 gives pixels of 2, hence 600 + 2 columns and 250 +
  // 2 rows. The two extra come from a margin of one pixel on each side, which keeps geometries on
  // the extent's border inside the grid.
  grid.Pixel = std::max(extent.MaxX - extent.MinX, extent.MaxY - extent.MinY) / longSide;
  // An extent without width and height would give a pixel of 0 and a division by zero below.
  if (!(grid.Pixel > 0.0)) grid.Pixel = 1.0;
  grid.Left = extent.MinX - grid.Pixel;
  grid.Top = extent.MaxY + grid.Pixel;
  grid.Cols = static_cast<int>(std::ceil((extent.MaxX - extent.MinX) / grid.Pixel)) + 2;
  grid.Rows = static_cast<int>(std::ceil((extent.MaxY - extent.MinY) / grid.Pixel)) + 2;
  GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
  for (int q = 0; q < MapQuantityCount; ++q) {
    TDataset raster(memory->Create("", grid.Cols, grid.Rows, 1, GDT_Float64, nullptr));
    std::array<double, 6> transform{grid.Left, grid.Pixel, 0.0, grid.Top, 0.0, -grid.Pixel};
    raster->SetGeoTransform(transform.data());
    // Pixels that no geometry reaches keep this NaN, which marks them as outside the elements in
    // the matrices.
    raster->GetRasterBand(1)->Fill(std::numeric_limits<double>::quiet_NaN());
    // Polygons are index 0 and lines index 1. The order matters, since a later burn overwrites an
    // earlier one.
    for (std::size_t kind = 0; kind < burns.size(); ++kind) {
      const TBurn& burn = burns[kind];
      std::vector<OGRGeometryH> handles;
      std::vector<double> values;
      for (std::size_t i = 0; i < burn.Geometries.size(); ++i) {
        handles.push_back(OGRGeometry::ToHandle(burn.Geometries[i].get()));
        values.push_back(results.at(burn.Elements[i])[q]);
      }
      if (handles.empty()) continue;
      // The centre rule would leave out pixels that a thin line merely crosses, so lines burn each
      // pixel they touch. The option sits in a writable array because the call takes char pointers
      // that are not const.
      char allTouched[] = "ALL_TOUCHED=TRUE";
      char* lineOptions[] = {allTouched, nullptr};
      int band = 1;
      if (GDALRasterizeGeometries(GDALDataset::ToHandle(raster.get()), 1, &band,
                                  static_cast<int>(handles.size()), handles.data(), nullptr,
                                  nullptr, values.data(), kind == 1 ? lineOptions : nullptr,
                                  nullptr, nullptr) != CE_None) {
        throw EInOutError("Cannot draw " + geometries + ": " + CPLGetLastErrorMsg());
      }
    }
    grid.Values[q].resize(static_cast<std::size_t>(grid.Cols) * grid.Rows);
    if (raster->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, grid.Cols, grid.Rows,
                                           grid.Values[q].data(), grid.Cols, grid.Rows, GDT_Float64,
                                           0, 0) != CE_None) {
      throw EInOutError("Cannot draw " + geometries + ": " + CPLGetLastErrorMsg());
    }
  }
  return grid;
}

void WriteResultMatrices(const TResultGrid& grid, const std::filesystem::path& dir) {
  for (int q = 0; q < MapQuantityCount; ++q) {
    std::string text;
    // Rows go from the top down, one text line each; ResultMapScript relies on this when it
    // subtracts the row number from y0.
    for (int r = 0; r < grid.Rows; ++r) {
      for (int c = 0; c < grid.Cols; ++c) {
        const double v = grid.Values[q][static_cast<std::size_t>(r) * grid.Cols + c];
        text += (c == 0 ? "" : " ") + (std::isfinite(v) ? FormatRoundTrip(v) : std::string("NaN"));
      }
      text += "\n";
    }
    WriteFileReplacing(dir / ("quantity-" + std::to_string(q + 1) + ".txt"), text);
  }
}

std::string ResultMapScript(const TResultGrid& grid, const std::filesystem::path& dir,
                            const std::filesystem::path& png, const std::string& title) {
  // Images are placed by pixel centres, whereas the axis ranges below run between the grid's outer
  // edges, hence the half pixel.
  const double x0 = grid.Left + 0.5 * grid.Pixel;
  const double y0 = grid.Top - 0.5 * grid.Pixel;
  std::string script =
      "set terminal pngcairo size 1400,1200\n"
      "set output " +
      GnuplotFileName(png.string()) +
      "\n"
      "set datafile missing 'NaN'\n"
      "set palette defined (0 '#440154', 1 '#3b528b', 2 '#21918c', 3 '#5ec962', 4 '#fde725')\n"
      "set size ratio -1\nunset key\nset format x '%.0f'\nset format y '%.0f'\n"
      "set xtics rotate by 30 right\n"
      "set xrange [" +
      FormatRoundTrip(grid.Left) + ":" + FormatRoundTrip(grid.Left + grid.Cols * grid.Pixel) +
      "]\nset yrange [" + FormatRoundTrip(grid.Top - grid.Rows * grid.Pixel) + ":" +
      FormatRoundTrip(grid.Top) +
      "]\n"
      "set multiplot layout 2,2 title " +
      GnuplotLabel(title) + "\n";
  // In a gnuplot matrix $1 is the column and $2 the row, both from 0, and 3 the value. With Left
  // 998 and Pixel 2, x0 is 999 and column 3 is drawn at 1005. The 2,2 layout above has room for
  // exactly the four quantities.
  for (int q = 0; q < MapQuantityCount; ++q) {
    script += "set title " + GnuplotLabel(MapQuantityTitles[q]) + "\nplot " +
              GnuplotFileName((dir / ("quantity-" + std::to_string(q + 1) + ".txt")).string()) +
              " matrix using (" + FormatRoundTrip(x0) + "+$1*" + FormatRoundTrip(grid.Pixel) +
              "):(" + FormatRoundTrip(y0) + "-$2*" + FormatRoundTrip(grid.Pixel) +
              "):3 with image\n";
  }
  return script + "unset multiplot\n";
}

}  // namespace orvante::terrain
