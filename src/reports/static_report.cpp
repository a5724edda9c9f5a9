// The static summary report "Orvante2010_static_output.txt" of a completed run: the catchment
// parameters, the input data of every element, the erosion and hydrology results with the rill
// dimensions along each rilled plane and the water balance of each channel, and the global
// water balance. Units as the labels say: masses in kg and t/ha, depths in mm, rill dimensions
// in mm, distances in m, times in minutes (the hydrograph writer keeps every time in minutes,
// whatever the catchment's time unit).
//
// The file is Windows code page 1252 text with CR LF line ends: the degree sign, the micro
// sign, the no-break space and the middle dot of the labels are single bytes, and the
// catchment name (UTF-8 in the program) is converted. Element parameters are printed as the
// run left them in its copy of the catchment (a plane without rills shows one rill, its
// interrill slope and roughness as the rills'). The report changes nothing in the model.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/number_format.h"
#include "base/units.h"
#include "reports/report_files.h"
#include "sim/model_run.h"

namespace orvante {

namespace {

// Single bytes of code page 1252.
constexpr std::string_view Degree = "\xB0";
constexpr std::string_view Micro = "\xB5";
constexpr std::string_view Nbsp = "\xA0";
constexpr std::string_view Dot = "\xB7";

// Unicode code points of the bytes 0x80..0x9F of code page 1252 (0 = unassigned).
constexpr char32_t Cp1252Upper[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The code page 1252 byte of a code point; '?' for one the code page lacks.
char Cp1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (Cp1252Upper[i] != 0 && Cp1252Upper[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// A UTF-8 text in code page 1252, one byte per character; a malformed sequence becomes '?'.
std::string Cp1252FromUtf8(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    bool wellFormed = length > 0 && i + length <= text.size();
    for (int k = 1; wellFormed && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      wellFormed = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    result += wellFormed ? Cp1252Byte(c) : '?';
    i += wellFormed ? length : 1;
  }
  return result;
}

std::string G5(double x) {
  return FormatGeneral(x, 5);
}
std::string G9(double x) {
  return FormatGeneral(x, 9);
}
std::string F52(double x) {
  return FormatFixed(x, 5, 2);
}
std::string F93(double x) {
  return FormatFixed(x, 9, 3);
}
std::string F74(double x) {
  return FormatFixed(x, 7, 4);
}

// The report's text, line by line.
class TReportText {
 public:
  void Line(std::string_view text = {}) {
    Text.append(text);
    Text.append("\r\n");
  }
  std::string Text;
};

// text followed by spaces up to width characters (bytes: the text is single-byte).
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

void CatchmentHeader(TReportText& out, const TCatchmentRec& c) {
  const std::string name = Cp1252FromUtf8(c.CatchmentName);
  out.Line("ORVANTE 2010 " + std::string(79, '-'));
  out.Line("STATIC SUMMARY FILE");
  out.Line();
  out.Line("\t" + name);
  out.Line("\t" + std::string(name.size(), '='));
  out.Line();
  out.Line("         CATCHMENT PARAMETERS");
  out.Line("         --------------------");
  out.Line();
  out.Line("Total number of elements: " + FormatInteger(c.ElementCount) +
           "   Overland flow length : " + G5(c.OverlandFlowLength));
  out.Line("Total simulation time   : " + G5(c.SimulationTime) + "   Time step: " + G5(c.TimeStep));
  out.Line("Air temperature: " + G5(c.AirTemperature) + std::string(Degree) + "C");
  out.Line();
  out.Line(std::string(120, '~'));
  out.Line();
}

// Heading and geometry of element e: length and width of a plane or thalweg, length, bottom
// width and side slopes of a channel [m].
void ElementGeometry(TReportText& out, const TElement& e) {
  const std::string_view kind = ElementKindName(e.ElementKind, TLetterCase::Upper);
  if (!kind.empty()) {
    out.Line(std::string(kind) + " " + FormatInteger(e.ElementNo) + ", INPUT DATA" +
             std::string(40, '-'));
  }
  out.Line();
  out.Line("Element geometry:");
  if (e.ElementKind == TElementKind::Plane || e.ElementKind == TElementKind::Thalweg) {
    out.Line("   Length: " + F52(e.Length) + " m" + "   Width : " + F52(e.Width) + " m");
  } else {
    out.Line("   Length: " + F52(e.Length) + " m");
    out.Line("   Bottom width    : " + F52(e.BottomWidth) + " m");
    out.Line("   Right-hand slope: " + F52(e.SideSlope1));
    out.Line("   Left-hand  slope: " + F52(e.SideSlope2));
  }
}

// The elements that flow into e, each one that is given; nothing when none is.
void ContributingElements(TReportText& out, const TElement& e) {
  const std::int64_t contributorSum =
      std::int64_t{e.UpperPlane} + e.RightPlane + e.LeftPlane + e.UpperChannel1 + e.UpperChannel2;
  if (contributorSum == 0) return;
  out.Line("Contributing elements");
  const std::pair<const char*, std::int32_t> contributors[] = {
      {"   Upper plane:       ", e.UpperPlane},
      {"   Right hand plane:  ", e.RightPlane},
      {"   Left hand plane:   ", e.LeftPlane},
      {"   1st upper channel: ", e.UpperChannel1},
      {"   2d  upper channel: ", e.UpperChannel2}};
  for (const auto& [label, number] : contributors) {
    if (number != 0) out.Line(label + FormatInteger(number));
  }
}

// Soil hydrology (conductivity [mm/h], capillary drive [mm], porosity, moisture [v/v]) and the
// soil's physical properties with its rock fragments.
void SoilParameters(TReportText& out, const TElement& e) {
  out.Line();
  out.Line("Soil hydrology");
  out.Line("   Saturated hydraulic conductivity: " + F52(e.SatConductivity) + " mm/h");
  out.Line("   Capillary drive: " + F52(e.CapillaryDrive) + " mm" +
           "   Porosity: " + F52(e.Porosity) + " (fraction)");
  out.Line("   Moisture   Initial: " + F52(e.InitialMoisture) +
           "   Maximum: " + F52(e.MaxMoisture) + " v/v");

  out.Line();
  out.Line("Soil physical properties");
  out.Line("   D50: " + F52(e.D50) + " " + std::string(Micro) + "m" +
           "   Specific gravity: " + F52(e.SpecificGravity) + " Mg/m^3");
  out.Line("   Erodibility: " + F52(e.Erodibility) + " g/J" + "   Cohesion: " + F52(e.Cohesion) +
           " kPa");
  out.Line("Depth to non-erodible layer      : " + F52(e.NonErodibleDepth) + " m");
  out.Line("   Soil particle detachment exponent: " + F52(e.DetachmentExponent));

  out.Line();
  out.Line("   Rocks");
  out.Line("   Rock fragment cover   : " + F52(e.RockCover) + " (fraction)");
  out.Line("   Rock fragment content : " + F52(e.RockContent) + " v/v");
  if (e.RockCover > 0.0) {
    if (e.RockEmbeddedCode == 1) out.Line("   Rock fragments are embedded into a surface");
    if (e.RockEmbeddedCode == -1) out.Line("   Rock fragments are not embedded into a surface");
  }
}

// Surface conditions (rills, slopes, roughness) and the vegetation of element e.
void SurfaceAndVegetation(TReportText& out, const TElement& e) {
  out.Line();
  out.Line("Surface conditions");
  out.Line("   Number of rills: " + F52(e.RillCount) + "\t");
  out.Line("   Rill width: " + F52(e.InputRillWidth) + " m" + "\t" + "   Rill depth: " +
           F52(e.RillDepth) + " m" + "   Rill side slope: " + F52(e.RillSideSlope) + "\t");
  out.Line("   Slope: Rill: " + F52(e.RillSlope) + "   Interril: " + F52(e.InterrillSlope));
  out.Line("   Manning's N:   Rill: " + F52(e.ManningRill) +
           "   Interrill: " + F52(e.ManningInterrill));
  out.Line("   Roughness: \t" + F52(e.Roughness) + " cm/m   " +
           "   Recession factor: " + F52(e.RecessionFactor) + " m");
  out.Line(e.RillShapeFlag == 0.0 ? "   Rills dimensions are constand along the slope"
                                  : "   Rills dimensions vary along the slope");

  out.Line();
  out.Line("Vegetation parameters");
  out.Line("   Vegetation cover: " + F52(e.VegetationCover) +
           "   Plant height: " + F52(e.PlantHeight) + " m");
  out.Line("   Plant basal area: " + F52(e.PlantBasalArea) + " (fraction)" +
           "   Plant stem angle: " + F52(e.PlantStemAngle) + std::string(Degree));
  out.Line("   Maximum vegetation interception storage: \t" + F52(e.MaxInterceptionStorage) +
           " mm");
  if (e.LeafShape == 1) out.Line("   Leaves shape: bladed.");
  if (e.LeafShape == 2) out.Line("   Leaves shape: broad.");
}

// The input data of element e, section by section, and two blank lines after it.
void InputData(TReportText& out, const TElement& e) {
  ElementGeometry(out, e);
  ContributingElements(out, e);
  SoilParameters(out, e);
  SurfaceAndVegetation(out, e);
  out.Line();
  out.Line();
}

// Gross and net erosion of a plane or thalweg, in kg and t/ha.
void ErosionSummary(TReportText& out, const std::string& title, const TElement& e,
                    const TElementSummary& s) {
  const std::string item = "\t" + std::string(Nbsp) + std::string(Dot) + " ";
  auto massLine = [&](const char* label, double mass) {
    out.Line(item + label + G9(mass) + " kg" + "\t" + G9(s.AreaFactor * mass) + " t/ha");
  };
  out.Line();
  out.Line("\t" + title + ", EROSION SUMMARY:");
  out.Line();
  if (e.InputRillWidth > 0.0001) massLine("Gross rill erosion         ", s.GrossRillErosion);
  massLine("Gross interril erosion     ", s.GrossInterrillErosion);
  massLine("Net erosion/deposition     ", s.NetErosion);
  out.Line("\t" + std::string(Nbsp) + std::string(Nbsp) + " (a minus denotes deposition)");
  out.Line();
}

// Rill depth and width along the element at the end of the run and their change, in mm.
void RillDimensions(TReportText& out, const std::string& title, const TElement& e,
                    const TNodeProfile& profile) {
  const std::string rule = "\t" + std::string(57, '_');
  out.Line();
  out.Line();
  out.Line("\t" + title + ", RILL DIMENSION SPATIAL SUMMARY ");
  out.Line();
  out.Line(rule);
  out.Line("\tDISTANCE    RILL      RILL       DEPTH      WIDTH ");
  out.Line("\tDOWNSLOPE   DEPTH     WIDTH      INCREASE   INCREASE");
  out.Line("\t   M         mm        mm          mm         mm    ");
  out.Line(rule);
  const int n = profile.NN;
  // A single node lies at the top of the element (no node spacing to divide by).
  const double dx = n > 1 ? e.Length / (n - 1) : 0.0;  // [m]
  for (int j = 1; j <= n; ++j) {
    const double depth = profile.RillDepthNode[j];    // [m]
    const double width = profile.RillBottomWidth[j];  // [m]
    out.Line("\t   " + G5((j - 1) * dx) + "\t " + G5(units::MillimetresPerMetre * depth) + "\t" +
             G5(units::MillimetresPerMetre * width) + "\t" +
             G5((depth - profile.InitialRillDepth[j]) * units::MillimetresPerMetre) + "\t" +
             G5((width - profile.InitialRillWidth[j]) * units::MillimetresPerMetre));
  }
  out.Line(rule);
}

// Water balance of a channel at the end of its run, in m^3 and per cent.
void ChannelBalance(TReportText& out, const std::string& title, const TElementSummary& s) {
  const std::string item = "\t" + std::string(Dot) + " ";
  out.Line();
  out.Line("\tWATER BALANCE AT THE END OF " + title);
  out.Line();
  out.Line(item + "Upper inflow         = " + F52(s.UpperInflowVolume));
  out.Line(item + "Lateral inflow       = " + F52(s.LateralInflowVolume));
  out.Line(item + "Summary inflow       = " + F52(s.TotalInflowVolume) +
           " (based on Upper+Lateral inflow)");
  out.Line(item + "Infiltration outflow = " + F52(s.ChannelInfiltrationVolume));
  out.Line(item + "Channel outflow      = " + F52(s.OutflowVolume));
  out.Line(item + "Summary outflow      = " + F52(s.TotalOutflowVolume));
  out.Line(item + "Storage              = " + F52(s.StorageVolume));
  out.Line(item + "Error = " + F52(s.BalanceErrorPercent));
}

void HydrologySummary(TReportText& out, const std::string& title, const TElementSummary& s) {
  out.Line();
  out.Line("\t" + title + ", HYDROLOGY SUMMARY");
  out.Line();
  const std::pair<const char*, double> rows[] = {
      {"Net rainfall =", s.NetRainfall},
      {"Peak rainfall rate =", s.PeakRainfallRate},
      {"Time to runoff =", s.TimeToRunoff},
      {"Duration of runoff =", s.RunoffDuration},
      {"Time to peak flow rate =", s.TimeToPeakFlow},
      {"Peak flow rate =", s.PeakFlowRate},
      {"Total Runoff Volume =", s.TotalRunoffVolume},
      {"Time to peak sediment discharge =", s.TimeToPeakSediment},
      {"Peak sediment discharge =", s.PeakSedimentDischarge}};
  // Times are in minutes for every time unit of the catchment.
  const char* units[] = {" mm", " mm/h", " min", " min", " min", " mm/h", " mm", " min", " kg/min"};
  for (int k = 0; k < 9; ++k) {
    out.Line(Padded("\t" + std::string(Dot) + " " + rows[k].first, 37) + F93(rows[k].second) +
             units[k]);
  }
  out.Line();
  out.Line(std::string(120, '~'));
}

void GlobalBalance(TReportText& out, const TWaterBalance& wb) {
  const std::string item = "\t" + std::string(Nbsp) + std::string(Dot);
  const std::string twoSpaces = "\t" + std::string(Nbsp) + std::string(Nbsp);
  out.Line(std::string(120, '#'));
  out.Line();
  out.Line("\tGLOBAL VOLUME WATER BALANCE");
  out.Line("\t---------------------------");
  out.Line();
  out.Line(item + "TOTAL RAINFALL DEPTH" + std::string(20, ' ') + "= " +
           F74(wb.TotalRainfallDepth) + "(mm)");
  out.Line();
  const std::pair<const char*, double> terms[] = {
      {"STORAGE REMAINING ON ALL PLANES", wb.PlaneStorage},
      {"STORAGE REMAINING IN CHANNELS+CONDUITS", wb.ChannelStorage},
      {"STORAGE REMAINING IN PONDS", wb.PondStorage},
      {"TOTAL INFILTRATION FROM ALL PLANES", wb.PlaneInfiltrationTotal},
      {"TOTAL INFILTRATION FROM ALL CHANNELS", wb.ChannelInfiltrationTotal},
      {"TOTAL BASIN RUNOFF", wb.BasinRunoff}};
  for (const auto& [label, depth] : terms) {
    out.Line(item + " " + Padded(label, 40) + "= " + F74(depth) + "\t(mm)");
  }
  out.Line("\t" + std::string(44, ' ') + F74(wb.OutletVolume) + "\t(m3)");
  out.Line("\t" + std::string(Nbsp) + std::string(60, '_'));
  out.Line(twoSpaces + " TOTAL OF STOR., INFIL. AND RUNOFF TERMS = " + F74(wb.BalanceTotal) +
           " (mm)");
  out.Line(twoSpaces + " *** GLOBAL VOL. ERROR  = " + F74(wb.BalanceError) + " PERCENT ***");
  out.Line();
  out.Line();
  out.Line(std::string(80, '='));
}

}  // namespace

void WriteStaticReport(const std::filesystem::path& path, const TRunResult& result) {
  const TCatchment& catchment = result.Catchment;
  const TCatchmentRec& header = catchment.TCatchmentRec;
  TReportText out;
  try {
    CatchmentHeader(out, header);
    for (int i = 0; i < header.ElementCount; ++i) InputData(out, catchment.Arr_elements[i]);

    out.Line(std::string(120, '-'));
    out.Line("         EROSION AND HYDROLOGY SYNTETIC RESULTS");
    out.Line("         --------------------------------------");
    std::string kind;  // an element of no known kind keeps the previous element's word
    for (int i = 0; i < header.ElementCount; ++i) {
      const TElement& e = catchment.Arr_elements[i];
      const TElementResult& computed = ElementAt(result, i);
      const TElementSummary& s = computed.Summary;
      const std::string_view name = ElementKindName(e.ElementKind, TLetterCase::Upper);
      if (!name.empty()) kind = name;
      const std::string title = kind + " " + FormatInteger(e.ElementNo);
      if (e.ElementKind == TElementKind::Plane || e.ElementKind == TElementKind::Thalweg) {
        ErosionSummary(out, title, e, s);
        // A plane without rills in the run counts one rill; only real rills get the table.
        if (s.RillsInRun || e.ElementKind == TElementKind::Thalweg) {
          RillDimensions(out, title, e, computed.Profile);
        } else {
          out.Line();
          out.Line("\tThere are no rills on the element");
        }
      }
      if (e.ElementKind == TElementKind::Channel) ChannelBalance(out, title, s);
      HydrologySummary(out, title, s);
    }
    GlobalBalance(out, result.WaterBalance);
  } catch (const EMathError& notFinite) {
    // A value that is not a number never reaches the file.
    ThrowReportError(path, notFinite.what());
  }
  WriteFileReplacing(path, out.Text);
}

}  // namespace orvante
