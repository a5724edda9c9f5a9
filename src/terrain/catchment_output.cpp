/*
 * Turns delineated elements into two outputs: the catchment text, returned as a string, and a
 * GeoPackage written through GDAL. Both walk ElementColumns(), so titles, row values and attribute
 * fields follow one list. For the package, plane cells are burned into a raster in memory, traced
 * into polygons and gathered by plane number, while a channel becomes a line through its cells.
 * The layers get their fields before features are added, because AddFeature sets fields by name.
 */
#include "terrain/catchment_output.h"

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <array>
#include <map>
#include <memory>

#include "base/errors.h"
#include "base/number_format.h"
#include "data/element_columns.h"
#include "terrain/raster_io.h"

namespace orvante::terrain {

namespace {

// Gives one token per column, so that a row keeps its column positions when split at blanks: an
// unused column yields "0" rather than nothing. The kind is written as 2 for a channel and 1
// otherwise.
std::string ColumnValue(const TElementColumn& column, const TElement& row) {
  switch (column.Type) {
    case TColumnType::Kind:
      return row.ElementKind == TElementKind::Channel ? "2" : "1";
    case TColumnType::Integer:
      return FormatInteger(row.*column.Integer);
    case TColumnType::Real:
      return FormatRoundTrip(row.*column.Real);
    default:
      return "0";
  }
}

// The text comes from GDAL's last error, so call this right after the failing call, before another
// GDAL call can replace the message.
[[noreturn]] void Fail(const std::filesystem::path& path) {
  throw EInOutError("Cannot write " + path.string() + ": " + CPLGetLastErrorMsg());
}

// Adds the element number, kind, area and the row's columns as fields of layer.
void DefineFields(OGRLayer& layer, const std::filesystem::path& path) {
  std::vector<std::pair<std::string, OGRFieldType>> fields{
      {"element", OFTInteger}, {"kind", OFTString}, {"area_m2", OFTReal}};
  for (const TElementColumn& column : ElementColumns()) {
    if (column.Type == TColumnType::Real) fields.emplace_back(column.Field, OFTReal);
    if (column.Type == TColumnType::Integer) fields.emplace_back(column.Field, OFTInteger);
  }
  for (const auto& [name, type] : fields) {
    OGRFieldDefn field(name.c_str(), type);
    if (layer.CreateField(&field) != OGRERR_NONE) Fail(path);
  }
}

void AddFeature(OGRLayer& layer, std::unique_ptr<OGRGeometry> geometry, const TElement& row,
                double area, const std::filesystem::path& path) {
  OGRFeature feature(layer.GetLayerDefn());
  feature.SetField("element", row.InputElementNo);
  feature.SetField("kind",
                   std::string(ElementKindName(row.ElementKind, TLetterCase::Lower)).c_str());
  feature.SetField("area_m2", area);
  for (const TElementColumn& column : ElementColumns()) {
    if (column.Type == TColumnType::Real) feature.SetField(column.Field, row.*column.Real);
    if (column.Type == TColumnType::Integer) feature.SetField(column.Field, row.*column.Integer);
  }
  // The feature takes ownership here and deletes the geometry itself, hence release(); with get()
  // it would be freed twice.
  feature.SetGeometryDirectly(geometry.release());
  if (layer.CreateFeature(&feature) != OGRERR_NONE) Fail(path);
}

// The outline of every plane, traced from a grid of plane numbers: one polygon per connected
// group of cells, gathered into a multipolygon per plane.
std::map<int, std::unique_ptr<OGRMultiPolygon>> PlaneOutlines(const TGridFrame& frame,
                                                              const TAbstraction& abstraction,
                                                              const std::filesystem::path& path) {
  // 0 stands for a cell in no plane, so plane numbers must not be 0.
  std::vector<int> numbers(frame.CellCount(), 0);
  for (const TAbstractElement& element : abstraction.Elements) {
    if (element.Kind != TElementKind::Plane) continue;
    for (const int cell : element.Cells) numbers[cell] = element.Number;
  }
  GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
  TDataset grid(memory->Create("", frame.Cols, frame.Rows, 1, GDT_Int32, nullptr));
  // The origin is the top left corner and rows run down, hence the negative height: with Left
  // 1000, Top 2000 and CellSize 10, the cell in column 2 of row 3 (counted from 0) has its corner
  // at 1020,1970.
  std::array<double, 6> transform{frame.Left, frame.CellSize, 0.0, frame.Top, 0.0, -frame.CellSize};
  grid->SetGeoTransform(transform.data());
  GDALRasterBand* band = grid->GetRasterBand(1);
  if (band->RasterIO(GF_Write, 0, 0, frame.Cols, frame.Rows, numbers.data(), frame.Cols, frame.Rows,
                     GDT_Int32, 0, 0) != CE_None) {
    Fail(path);
  }
  // Makes the mask band below leave out the cells in no plane; otherwise they would be traced as
  // polygons numbered 0.
  band->SetNoDataValue(0);
  GDALDriver* vectors = GetGDALDriverManager()->GetDriverByName("Memory");
  TDataset traced(vectors->Create("", 0, 0, 0, GDT_Unknown, nullptr));
  OGRLayer* pieces = traced ? traced->CreateLayer("pieces", nullptr, wkbPolygon, nullptr) : nullptr;
  if (pieces == nullptr) Fail(path);
  OGRFieldDefn number("number", OFTInteger);
  pieces->CreateField(&number);
  // The 0 after the layer is the index of the number field, which takes the cell value. Without
  // options, cells join by shared edges alone, so two parts of a plane that touch at a corner come
  // out as two pieces.
  if (GDALPolygonize(band, band->GetMaskBand(), OGRLayer::ToHandle(pieces), 0, nullptr, nullptr,
                     nullptr) != CE_None) {
    Fail(path);
  }
  std::map<int, std::unique_ptr<OGRMultiPolygon>> outlines;
  pieces->ResetReading();
  for (auto& piece : *pieces) {
    auto& outline = outlines[piece->GetFieldAsInteger(0)];
    if (!outline) outline = std::make_unique<OGRMultiPolygon>();
    outline->addGeometry(piece->GetGeometryRef());
  }
  return outlines;
}

std::unique_ptr<OGRLineString> ChannelLine(const TGridFrame& frame,
                                           const TAbstractElement& channel) {
  auto line = std::make_unique<OGRLineString>();
  for (const int cell : channel.Cells) line->addPoint(frame.X(cell), frame.Y(cell));
  if (channel.DownstreamCell != NoCell) {
    line->addPoint(frame.X(channel.DownstreamCell), frame.Y(channel.DownstreamCell));
  }
  return line;
}

}  // namespace

std::string CatchmentText(const std::string& title, const TCatchmentRec& header,
                          const std::vector<TElement>& rows) {
  std::string text = title + "\n";
  // Ten tokens in fixed order: literal zeros stand first and sixth, with four real values between
  // them and four integers at the end.
  text += "0 " + FormatRoundTrip(header.OverlandFlowLength) + " " +
          FormatRoundTrip(header.SimulationTime) + " " + FormatRoundTrip(header.AirTemperature) +
          " " + FormatRoundTrip(header.TimeStep) + " 0 " + FormatInteger(header.TimeUnits) + " " +
          FormatInteger(header.SedimentLevel) + " " + FormatInteger(header.ErosionOption) + " " +
          FormatInteger(header.InfiltrationModel) + "\n";
  std::string titles;
  for (const TElementColumn& column : ElementColumns()) {
    titles += (titles.empty() ? "" : " ") + std::string(*column.Field ? column.Field : "unused");
  }
  text += titles + "\n";
  for (const TElement& row : rows) {
    std::string line;
    for (const TElementColumn& column : ElementColumns()) {
      line += (line.empty() ? "" : " ") + ColumnValue(column, row);
    }
    text += line + "\n";
  }
  return text;
}

// rows[i] must describe abstraction.Elements[i], the order ElementRows returns; a shorter list
// would be read past its end.
void WriteElementGeometries(const std::filesystem::path& path, const TGridFrame& frame,
                            const TAbstraction& abstraction, const std::vector<TElement>& rows) {
  RegisterGdal();
  std::filesystem::remove(path);
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  if (driver == nullptr)
    throw EInOutError("Cannot write " + path.string() + ": GDAL has no GeoPackage driver");
  TDataset package(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!package) Fail(path);
  OGRSpatialReference crs;
  // Stays null when the grid has no WKT or it cannot be parsed; the layers are then created
  // without a reference system.
  OGRSpatialReference* crsOrNone = nullptr;
  if (!frame.CrsWkt.empty() && crs.importFromWkt(frame.CrsWkt.c_str()) == OGRERR_NONE) {
    crsOrNone = &crs;
  }
  OGRLayer* planes = package->CreateLayer("planes", crsOrNone, wkbMultiPolygon, nullptr);
  OGRLayer* channels = package->CreateLayer("channels", crsOrNone, wkbLineString, nullptr);
  if (planes == nullptr || channels == nullptr) Fail(path);
  DefineFields(*planes, path);
  DefineFields(*channels, path);
  auto outlines = PlaneOutlines(frame, abstraction, path);
  package->StartTransaction();
  for (std::size_t i = 0; i < abstraction.Elements.size(); ++i) {
    const TAbstractElement& element = abstraction.Elements[i];
    if (element.Kind == TElementKind::Plane) {
      // A plane without cells has no outline; operator[] then adds a null entry, which the test
      // below skips.
      auto& outline = outlines[element.Number];
      if (outline) AddFeature(*planes, std::move(outline), rows[i], element.Area, path);
    } else if (!element.Cells.empty()) {
      // Joining channels of length 0 have no cells and so get no feature, though they keep their
      // row in the catchment text.
      AddFeature(*channels, ChannelLine(frame, element), rows[i], element.Area, path);
    }
  }
  if (package->CommitTransaction() != OGRERR_NONE) Fail(path);
}

}  // namespace orvante::terrain
