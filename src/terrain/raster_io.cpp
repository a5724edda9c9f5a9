/*
 * Turns GDAL datasets into per-cell vectors: an elevation model with its grid frame and validity
 * mask, and class maps brought onto that frame as text labels. The elevation model has to be read
 * first, because its frame fixes the points where a class map is sampled and the coordinate system
 * the map must share. A class map takes one of two paths, a lookup of cell centres in a raster or
 * a burn of polygon numbers into an in-memory grid, and both leave an empty string where no class
 * applies. Input that is refused raises EInOutError with the path in its message.
 */
#include "terrain/raster_io.h"

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <memory>
#include <mutex>

#include "base/errors.h"
#include "base/number_format.h"

namespace orvante::terrain {

namespace {

// Cells are square when their sides differ by less than this fraction.
constexpr double SquareCellTolerance = 1e-6;
// The most cells of an elevation model: cell indexes are ints, and the routing holds a few
// numbers per cell (about 4 GB at this size).
constexpr long long MaxDemCells = 200'000'000;

TDataset Open(const std::string& path, unsigned kinds, const std::string& what) {
  // The verbose flag makes GDAL record an error even when no driver recognises the file, so the
  // message below has a reason to quote. The handle owns the dataset from here on, which closes it
  // when a later check throws.
  TDataset dataset(GDALDataset::FromHandle(GDALOpenEx(
      path.c_str(), kinds | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, nullptr, nullptr, nullptr)));
  if (!dataset) {
    throw EInOutError("Cannot read " + what + " " + path + ": " + CPLGetLastErrorMsg());
  }
  return dataset;
}

// Refuses a coordinate system that is geographic or not in metres; "" when there is none.
std::string MetricCrsWkt(const OGRSpatialReference* crs, const std::string& path) {
  // The "" returned here is stored as the frame's system and later switches off the comparison in
  // RequireSameCrs.
  if (crs == nullptr || crs->IsEmpty()) return {};
  // Degrees are an angular unit, which the linear unit test below cannot detect, so geographic
  // systems need a test of their own.
  if (crs->IsGeographic()) {
    throw EInOutError(path + " is in geographic coordinates (degrees of " +
                      (crs->GetName() ? crs->GetName() : "latitude and longitude") +
                      "): reproject it to a projected coordinate system in metres (a UTM "
                      "zone, for instance: gdalwarp -t_srs EPSG:326NN -tr CELL CELL)");
  }
  // Metres per map unit: a system in international feet gives 0.3048 and is refused.
  const double metres = crs->GetLinearUnits();
  if (std::fabs(metres - 1.0) > 1e-9) {
    throw EInOutError(path + " has coordinates in units of " + FormatGeneral(metres) +
                      " m: reproject it to a coordinate system in metres");
  }
  // GDAL allocates the text, so it is copied into a string and then released with GDAL's own
  // CPLFree.
  char* wkt = nullptr;
  crs->exportToWkt(&wkt);
  std::string text = wkt ? wkt : "";
  CPLFree(wkt);
  return text;
}

// Refuses a map whose coordinate system differs from the elevation model's.
void RequireSameCrs(const OGRSpatialReference* crs, const TGridFrame& frame,
                    const std::string& path) {
  // The systems are compared only when both are known. If either is missing, the map's coordinates
  // are used as they stand.
  if (crs == nullptr || crs->IsEmpty() || frame.CrsWkt.empty()) return;
  OGRSpatialReference demCrs;
  demCrs.importFromWkt(frame.CrsWkt.c_str());
  if (!crs->IsSame(&demCrs)) {
    throw EInOutError(path + " is in the coordinate system " +
                      (crs->GetName() ? crs->GetName() : "(unnamed)") +
                      ", not the elevation model's " +
                      (demCrs.GetName() ? demCrs.GetName() : "(unnamed)") + ": reproject it");
  }
}

std::vector<std::string> RasterClasses(GDALDataset& map, const TGridFrame& frame,
                                       const std::string& path) {
  RequireSameCrs(map.GetSpatialRef(), frame, path);
  // Entries 0 and 3 are the top left corner, 1 and 5 the cell width and height (negative for rows
  // running south), 2 and 4 the rotation terms. The lookup below treats columns and rows
  // separately, which holds only without rotation. The negated comparisons also refuse NaN.
  std::array<double, 6> transform{};
  if (map.GetGeoTransform(transform.data()) != CE_None || transform[2] != 0.0 ||
      transform[4] != 0.0 || !(transform[1] > 0.0) || !(transform[5] < 0.0)) {
    throw EInOutError("Cannot read the class map " + path +
                      ": it has no georeferencing, or rotated or flipped cells");
  }
  GDALRasterBand* band = map.GetRasterBand(1);
  int hasNodata = 0;
  const double nodata = band->GetNoDataValue(&hasNodata);
  const int cols = map.GetRasterXSize();
  const int rows = map.GetRasterYSize();
  // Widening cols first keeps the product from being computed in int.
  std::vector<double> values(static_cast<std::size_t>(cols) * rows);
  if (band->RasterIO(GF_Read, 0, 0, cols, rows, values.data(), cols, rows, GDT_Float64, 0, 0) !=
      CE_None) {
    throw EInOutError("Cannot read the class map " + path + ": " + CPLGetLastErrorMsg());
  }
  std::vector<std::string> classes(frame.CellCount());
  for (int cell = 0; cell < frame.CellCount(); ++cell) {
    // Rounding down rather than towards zero matters left of and above the map. With the left edge
    // at 100 and cells of 25, x = 160 gives 2.4 and column 2, while x = 90 gives -0.4 and column
    // -1, which is skipped; truncation would have put it in column 0.
    const double col = std::floor((frame.X(cell) - transform[0]) / transform[1]);
    const double row = std::floor((frame.Y(cell) - transform[3]) / transform[5]);
    if (col < 0 || col >= cols || row < 0 || row >= rows) continue;
    const double value =
        values[static_cast<std::size_t>(row) * cols + static_cast<std::size_t>(col)];
    // NaN never equals itself, so a nodata value of NaN is caught by the second test, not the
    // first.
    if ((hasNodata && value == nodata) || !std::isfinite(value)) continue;
    classes[cell] = FormatGeneral(value);
  }
  return classes;
}

std::vector<std::string> VectorClasses(GDALDataset& map, const TGridFrame& frame,
                                       const std::string& path, const std::string& field) {
  OGRLayer* layer = map.GetLayer(0);
  RequireSameCrs(layer->GetSpatialRef(), frame, path);
  const OGRFeatureDefn* definition = layer->GetLayerDefn();
  // An empty name selects field 0 and an unknown name gives -1. The upper bound below catches a
  // layer that has no fields.
  const int fieldIndex = field.empty() ? 0 : definition->GetFieldIndex(field.c_str());
  if (fieldIndex < 0 || fieldIndex >= definition->GetFieldCount()) {
    throw EInOutError("The class map " + path + " has no field " +
                      (field.empty() ? std::string("at all") : field));
  }
  // Each polygon is burnt into an in-memory copy of the grid with its number from 1, and the
  // numbers are then replaced by the polygons' classes.
  std::vector<std::string> featureClasses{""};
  // The rasterizer takes bare handles, while each feature and its geometry go when the loop
  // advances. The clones in owned must therefore outlive the burn; growth of that vector moves the
  // pointers, not the geometries, so the handles stay valid.
  std::vector<OGRGeometryH> geometries;
  std::vector<double> burnValues;
  std::vector<std::unique_ptr<OGRGeometry>> owned;
  layer->ResetReading();
  for (auto& feature : *layer) {
    const OGRGeometry* geometry = feature->GetGeometryRef();
    if (geometry == nullptr) continue;
    featureClasses.push_back(feature->GetFieldAsString(fieldIndex));
    owned.emplace_back(geometry->clone());
    geometries.push_back(OGRGeometry::ToHandle(owned.back().get()));
    // The number is the feature's index in featureClasses, where entry 0 is the empty class. Of
    // three features whose second has no geometry, the first gets 1 and the third gets 2.
    burnValues.push_back(static_cast<double>(featureClasses.size() - 1));
  }
  GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
  // A new in-memory band starts at 0, so a cell that nothing is burnt into maps to the empty
  // class. The transform repeats the frame, which makes pixel and cell indexes the same.
  TDataset grid(memory->Create("", frame.Cols, frame.Rows, 1, GDT_Int32, nullptr));
  std::array<double, 6> transform{frame.Left, frame.CellSize, 0.0, frame.Top, 0.0, -frame.CellSize};
  grid->SetGeoTransform(transform.data());
  int band = 1;
  // Without options a polygon burns the pixels whose centres it holds, and where polygons overlap
  // the later feature wins. An empty layer skips the call and leaves every class empty.
  if (!geometries.empty() &&
      GDALRasterizeGeometries(GDALDataset::ToHandle(grid.get()), 1, &band,
                              static_cast<int>(geometries.size()), geometries.data(), nullptr,
                              nullptr, burnValues.data(), nullptr, nullptr, nullptr) != CE_None) {
    throw EInOutError("Cannot read the class map " + path + ": " + CPLGetLastErrorMsg());
  }
  std::vector<int> numbers(frame.CellCount());
  if (grid->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, frame.Cols, frame.Rows, numbers.data(),
                                       frame.Cols, frame.Rows, GDT_Int32, 0, 0) != CE_None) {
    throw EInOutError("Cannot read the class map " + path + ": " + CPLGetLastErrorMsg());
  }
  std::vector<std::string> classes(frame.CellCount());
  for (int cell = 0; cell < frame.CellCount(); ++cell)
    classes[cell] = featureClasses[numbers[cell]];
  return classes;
}

}  // namespace

void RegisterGdal() {
  static std::once_flag once;
  // The quiet handler only stops GDAL from printing; CPLGetLastErrorMsg still returns the text
  // that the exceptions quote.
  std::call_once(once, [] {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);  // errors reach the user in our messages
  });
}

TDem ReadDem(const std::string& path) {
  RegisterGdal();
  TDataset dataset = Open(path, GDAL_OF_RASTER, "the elevation model");
  TDem dem;
  TGridFrame& frame = dem.Frame;
  frame.CrsWkt = MetricCrsWkt(dataset->GetSpatialRef(), path);
  std::array<double, 6> transform{};
  if (dataset->GetGeoTransform(transform.data()) != CE_None) {
    throw EInOutError("Cannot read the elevation model " + path + ": it has no georeferencing");
  }
  if (transform[2] != 0.0 || transform[4] != 0.0) {
    throw EInOutError("The elevation model " + path +
                      " has rotated cells: warp it to a north-up grid (gdalwarp)");
  }
  const double dx = transform[1];
  const double dy = -transform[5];
  // The tolerance is relative: cells of 10 by 10.001 differ by 0.001, above the 0.00001 allowed,
  // and are refused. A raster whose rows run north has a negative dy and fails here too.
  if (!(dx > 0.0) || std::fabs(dx - dy) > SquareCellTolerance * dx) {
    throw EInOutError("The elevation model " + path + " has cells of " + FormatGeneral(dx) +
                      " m by " + FormatGeneral(dy) +
                      " m: resample it to square cells (gdalwarp -tr CELL CELL)");
  }
  frame.CellSize = dx;
  frame.Left = transform[0];
  frame.Top = transform[3];
  frame.Cols = dataset->GetRasterXSize();
  frame.Rows = dataset->GetRasterYSize();
  // This has to come before the first CellCount(), which multiplies in int: 50,000 x 50,000 cells
  // would overflow it, but are counted correctly in long long.
  if (static_cast<long long>(frame.Cols) * frame.Rows > MaxDemCells) {
    throw EInOutError("The elevation model " + path + " has " + std::to_string(frame.Cols) + " x " +
                      std::to_string(frame.Rows) + " cells, more than " +
                      std::to_string(MaxDemCells) + ": clip it to the catchment's surroundings");
  }
  GDALRasterBand* band = dataset->GetRasterBand(1);
  dem.Elevation.resize(frame.CellCount());
  if (band->RasterIO(GF_Read, 0, 0, frame.Cols, frame.Rows, dem.Elevation.data(), frame.Cols,
                     frame.Rows, GDT_Float64, 0, 0) != CE_None) {
    throw EInOutError("Cannot read the elevation model " + path + ": " + CPLGetLastErrorMsg());
  }
  int hasNodata = 0;
  const double nodata = band->GetNoDataValue(&hasNodata);
  dem.Valid.resize(frame.CellCount());
  for (int cell = 0; cell < frame.CellCount(); ++cell) {
    const double z = dem.Elevation[cell];
    // Elevation keeps the raw value of a cell without data, for example a nodata of -9999, so
    // Valid must be consulted before an elevation is used.
    dem.Valid[cell] = std::isfinite(z) && !(hasNodata && z == nodata);
  }
  return dem;
}

std::vector<std::string> ReadClassMap(const std::string& path, const TGridFrame& frame,
                                      const std::string& field) {
  RegisterGdal();
  TDataset map = Open(path, GDAL_OF_RASTER | GDAL_OF_VECTOR, "the class map");
  // Rasters come first: a file holding both kinds is read as a raster, and field is then ignored.
  if (map->GetRasterCount() > 0) return RasterClasses(*map, frame, path);
  if (map->GetLayerCount() > 0) return VectorClasses(*map, frame, path, field);
  throw EInOutError("The class map " + path + " holds neither a raster nor a vector layer");
}

}  // namespace orvante::terrain
