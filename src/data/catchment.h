// The catchment: a header record and its elements (planes, channels, thalwegs) in the order
// of the catchment file, as many as the file holds. Units of the input block are those of the file;
// the run converts what it needs in its own copy of the catchment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/checked_array.h"

namespace orvante {

enum class TElementKind : std::uint8_t { Plane = 0, Channel = 1, Thalweg = 2 };

// The letter case in which an output writes an element kind's name.
enum class TLetterCase : std::uint8_t {
  Capitalised,  // "Plane": the table report, the desktop program's result tables
  Upper,        // "PLANE": the static report
  Lower,        // "plane": summary.json, the records listing, the Python module
};

// The name of an element kind ("Plane", "Channel" or "Thalweg") in the given letter case;
// `unknown` for a value outside the enumeration (each output has its own word for it).
std::string_view ElementKindName(TElementKind kind,
                                 TLetterCase letterCase = TLetterCase::Capitalised,
                                 std::string_view unknown = {});

// The catchment-wide header (line 2 of the catchment file).
struct TCatchmentRec {
  std::string CatchmentName;           // title of the static report; the reader leaves it empty
  std::int32_t ElementCount = 0;       // number of elements, set with the last element row
  double OverlandFlowLength = 0.0;     // [m] printed by the static report
  double SimulationTime = 0.0;         // [TimeUnits; s during a run] duration of the event
  double TimeStep = 0.0;               // [TimeUnits; s during a run] computational time step
  double AirTemperature = 0.0;         // [deg C] sets the kinematic viscosity of water
  std::int32_t TimeUnits = 0;          // 1 = seconds, 2 = minutes, 3 = hours
  std::int32_t SedimentLevel = 0;      // >= 1 planes compute sediment, > 1 channels too
  std::int32_t ErosionOption = 0;      // 0 or >= 1, read by detachment and transport capacity
  std::int32_t InfiltrationModel = 0;  // 0 Parlange-Smith (1978), 1 Morel-Seytoux (1981)
};

// One element of the catchment.
struct TElement {
  // Group 1, identity.
  std::int32_t ElementNo = 0;  // element number (copy of InputElementNo)
  std::string ElementLabel;    // label, never set: empty

  // Group 2, the input parameter block, filled from one file row.
  std::int32_t InputElementNo = 0;  // element number from the file
  TElementKind ElementKind = TElementKind::Plane;
  std::int32_t RainGauge = 0;           // gauge index 0..1; the reader sets 1
  double RainFactor = 0.0;              // [-] multiplier of the gauge rainfall; 1.0
  std::int32_t UpperPlane = 0;          // plane draining into the upper end; 0 none
  std::int32_t RightPlane = 0;          // plane draining into the right side
  std::int32_t LeftPlane = 0;           // plane draining into the left side
  std::int32_t UpperChannel1 = 0;       // first channel draining into the upper end
  std::int32_t UpperChannel2 = 0;       // second channel draining into the upper end
  std::int32_t OutputFlags = 0;         // bit set: 2 vegetation table, 4 hyetograph
  double Length = 0.0;                  // [m] along the flow
  double Width = 0.0;                   // [m] of a plane or thalweg
  double RillSlope = 0.0;               // [m/m] along the rills; channel bed slope
  double SideSlope1 = 0.0;              // [-] first (right-hand) channel side slope
  double SideSlope2 = 0.0;              // [-] second (left-hand) channel side slope
  double BottomWidth = 0.0;             // [m] channel bottom width
  double ManningRill = 0.0;             // [s/m^(1/2)] flow-law n of the rills, q = sqrt(S)/n h^1.5
  double ManningInterrill = 0.0;        // [s/m^(1/2)] flow-law n between the rills
  double SatConductivity = 0.0;         // [mm/h] saturated hydraulic conductivity
  double CapillaryDrive = 0.0;          // [mm] effective net capillary drive
  double Porosity = 0.0;                // [-] fraction
  double InitialMoisture = 0.0;         // [v/v] initial volumetric soil moisture
  double MaxMoisture = 0.0;             // [v/v] maximum volumetric soil moisture
  double RockContent = 0.0;             // [v/v] rock fragment content of the soil
  double RecessionFactor = 0.0;         // [-] divided by 1000 before each element
  double MaxInterceptionStorage = 0.0;  // [mm] vegetation interception storage
  double RillCount = 0.0;               // [-] number of rills across the element
  double InputRillWidth = 0.0;          // [m]
  double RillDepth = 0.0;               // [m]
  double RillSideSlope = 0.0;           // [-] side slope of the rill walls
  double RillShapeFlag = 0.0;           // [-] rill dimensions along the slope
  double Roughness = 0.0;               // [cm/m] surface roughness
  double InterrillSlope = 0.0;          // [m/m] slope of the interrill area to rills
  double VegetationCover = 0.0;         // [-] fraction
  std::int32_t LeafShape = 0;           // 0 none, 1 bladed, 2 broad leaves
  double PlantStemAngle = 0.0;          // [degrees]
  double PlantBasalArea = 0.0;          // [-] fraction
  double PlantHeight = 0.0;             // [m]
  double NonErodibleDepth = 0.0;        // [m] depth to a non-erodible layer
  std::int32_t RockEmbeddedCode = 0;    // 1 embedded, -1 not embedded
  std::int32_t RockEmbeddedSign = 0;    // -1 or 1, derived before each element
  double D50 = 0.0;                     // [micrometres] median particle size
  double Erodibility = 0.0;             // [g/J] detachability by raindrops
  double DetachmentExponent = 0.0;      // [-] the reader sets 2.0
  double Cohesion = 0.0;                // [kPa]
  double SpecificGravity = 0.0;         // [Mg/m^3] particle density
  double RockCover = 0.0;               // [-] rock fragment cover of the surface
  std::int32_t PondFlag = 0;            // 1 marks a pond element
  double InfiltrationParam1 = 0.0;      // read by the plane infiltration
  double SoilTimeParam = 0.0;           // time functions of cohesion, erodibility
  double InfiltrationParam2 = 0.0;      // read by the plane infiltration
  double InfiltrationParam3 = 0.0;      // read by the plane infiltration

  // Group 3, derived by the reader from Length.
  double LengthWeight = 0.0;   // [-] 1 - 5.068 / (1 + exp((Length + 355.08) / 142.821))
  std::int32_t NodeCount = 0;  // computational nodes along the element

  // Group 4, set and read by the run.
  double ContributingArea = 0.0;    // [m^2] area draining through the outlet
  double NetRainDepth = 0.0;        // [m] rainfall depth reaching the element
  std::int32_t ElementCounter = 0;  // start of the element's slice in the hydrograph store
  double SatConductivitySI = 0.0;   // [m/s] SatConductivity / 3,600,000
  // [mm/min] SatConductivity / 60 for the plane's infiltration laws (as loaded when below
  // ImperviousConductivity: such a plane takes no water); set by the plane set-up.
  double SatConductivityPerMinute = 0.0;
  double TotalInterception = 0.0;   // [mm] intercepted by the vegetation
  double RemainingStorage = 0.0;    // [m^3] stored on the element at the end of the event
  double InfiltrationVolume = 0.0;  // [m^3] infiltrated during the event
  double StorageCapacity = 0.0;     // [m] surface depression storage capacity
};

// A loaded catchment. Large: allocate it on the heap. Its element array starts with
// DefaultElementRows rows, so that a catchment built in code can fill rows 0..300 directly; the
// reader grows it to the rows of the file.
struct TCatchment {
  orvante::TCatchmentRec TCatchmentRec;
  std::int32_t StoredElementCount = 0;  // element rows stored so far
  TRunArray<TElement, 0> Arr_elements{DefaultElementRows - 1};
};

// The element whose InputElementNo is number among the stored elements, or -1.
int FindElementIndex(const TCatchment& catchment, std::int32_t number);

}  // namespace orvante
