// The parameters of delineated elements: built-in defaults for planes and channels, then the
// values of the soil and land-use classes the element covers, weighted by area, then values
// the user sets for every plane or every channel. The geometry and connectivity columns come
// from the terrain and are refused everywhere else.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "data/catchment.h"
#include "data/element_columns.h"
#include "terrain/abstraction.h"

namespace orvante::terrain {

// A table of class parameters: a CSV file whose first row holds titles, the first one naming
// the class column and the others columns of the catchment file ("SatConductivity",
// "ManningRill", ...); one row per class.
struct TClassTable {
  std::string Path;
  std::vector<const TElementColumn*> Columns;       // the columns after the class column
  std::map<std::string, std::vector<double>> Rows;  // class -> values in Columns order
};

// Reads a class table. Raises EInOutError naming the file, line and value for an unreadable
// file, an unknown or terrain-given column title, a repeated class or a value that is not a
// finite number.
TClassTable ReadClassTable(const std::string& path);

// A class map sampled on the elevation model's cells with its table.
struct TClassLayer {
  std::string MapPath;
  std::vector<std::string> CellClasses;  // per grid cell; empty: no class
  TClassTable Table;
};

// True for the columns the terrain and the numbering give (geometry, slopes, connectivity,
// kind, number) and the unused column: no table or user value may set them.
bool TerrainGiven(const TElementColumn& column);

// A value the user sets for every element of a kind: "ManningRill=0.15".
struct TColumnValue {
  const TElementColumn* Column = nullptr;
  double Value = 0.0;
};
// Parses "TITLE=VALUE"; raises EConvertError naming the text for an unknown or terrain-given
// title or a value that is not a finite number.
TColumnValue ParseColumnValue(const std::string& text);

// The default parameter rows of a plane and of a channel (docs/terrain.md lists them).
TElement DefaultElement(TElementKind kind);

// The element rows of abstraction: defaults, the layers in order (a later layer overrides the
// columns an earlier one set), then planeValues or channelValues, then the geometry and
// connectivity. A channel of length 0 takes the classes of the channel below it. Raises
// EInOutError naming the map, class and table for a class without a row, and the map and cell
// for a cell of an element without a class.
std::vector<TElement> ElementRows(const TAbstraction& abstraction, const TGridFrame& frame,
                                  const std::vector<TClassLayer>& layers,
                                  const std::vector<TColumnValue>& planeValues,
                                  const std::vector<TColumnValue>& channelValues);

}  // namespace orvante::terrain
