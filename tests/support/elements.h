// Small catchments and events built in code: elements with plausible parameters that each case
// changes where it needs to, a catchment header in minutes and a one-gauge rainfall curve.
// Free of the test framework, so that the benchmarks build their cases from them too.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "data/catchment.h"
#include "data/event.h"

namespace orvante::testing {

// An element with plausible plane parameters; callers change what their case needs.
inline TElement MakeElement(int number, TElementKind kind, double length, double width) {
  TElement e;
  e.ElementNo = e.InputElementNo = number;
  e.ElementKind = kind;
  e.Length = length;
  e.Width = width;
  e.RainGauge = 1;
  e.RainFactor = 1.0;
  e.OutputFlags = 4;
  e.DetachmentExponent = 2.0;
  e.RillSlope = 0.05;
  e.InterrillSlope = 0.08;
  e.ManningRill = 0.04;
  e.ManningInterrill = 0.06;
  e.SatConductivity = 10.0;
  e.CapillaryDrive = 100.0;
  e.Porosity = 0.45;
  e.InitialMoisture = 0.2;
  e.MaxMoisture = 0.4;
  e.D50 = 50.0;
  e.NonErodibleDepth = 0.5;
  e.SpecificGravity = 2.65;
  e.LengthWeight = 0.7;
  e.NodeCount = 20;
  return e;
}

// A sheet-flow plane (no rills) with slope 0.05 and flow-law n 0.05 on both surfaces.
inline TElement MakeSheetPlane(int number, double length, double width) {
  TElement e = MakeElement(number, TElementKind::Plane, length, width);
  e.RillSlope = e.InterrillSlope = 0.05;
  e.ManningRill = e.ManningInterrill = 0.05;
  return e;
}

// A rilled plane on an erodible soil: rillCount rills of rillWidth [m], 5 cm deep with banks
// 1:1, rill slope 0.08 and interrill slope 0.12, flow-law n 0.04 in the rills and 0.08
// between them, conductivity 8 mm/h, D50 40 um, non-erodible depth 0.3 m and recession factor
// 5. Its grid, erodibility and cohesion are left to the case.
inline TElement MakeRilledPlane(int number, double length, double width, double rillCount,
                                double rillWidth) {
  TElement e = MakeElement(number, TElementKind::Plane, length, width);
  e.RillCount = rillCount;
  e.InputRillWidth = rillWidth;
  e.RillDepth = 0.05;
  e.RillSideSlope = 1.0;
  e.RillSlope = 0.08;
  e.InterrillSlope = 0.12;
  e.ManningRill = 0.04;
  e.ManningInterrill = 0.08;
  e.SatConductivity = 8.0;
  e.D50 = 40.0;
  e.NonErodibleDepth = 0.3;
  e.RecessionFactor = 5.0;
  return e;
}

// A catchment header in minutes with the given elements.
inline std::unique_ptr<TCatchment> MakeCatchment(double simulationTime, double timeStep,
                                                 std::vector<TElement> elements,
                                                 int timeUnits = 2) {
  auto c = std::make_unique<TCatchment>();
  c->TCatchmentRec.SimulationTime = simulationTime;
  c->TCatchmentRec.TimeStep = timeStep;
  c->TCatchmentRec.TimeUnits = timeUnits;
  c->TCatchmentRec.AirTemperature = 20.0;
  c->TCatchmentRec.SedimentLevel = 2;
  for (std::size_t i = 0; i < elements.size(); ++i) c->Arr_elements[i] = elements[i];
  c->StoredElementCount = c->TCatchmentRec.ElementCount = static_cast<int>(elements.size());
  return c;
}

// A rainfall curve of gauge 1 from (time, cumulative mm) points.
inline std::unique_ptr<TEvent> MakeEvent(const std::vector<std::pair<double, double>>& points) {
  auto e = std::make_unique<TEvent>();
  e->GaugeCount = 1;
  e->EventName = "Imported from Excel";
  e->SizeRows(static_cast<long long>(points.size()) + 1);
  for (std::size_t k = 0; k < points.size(); ++k) {
    e->TimeColumn[1][k + 1] = points[k].first;
    e->RainColumn[1][k + 1] = points[k].second;
  }
  e->SeriesCount = e->PairCount = static_cast<int>(points.size());
  return e;
}

}  // namespace orvante::testing
