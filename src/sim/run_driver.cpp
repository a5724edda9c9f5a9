// The run driver: computes the elements of the catchment in file order, each with the plane
// or channel procedure, writes one hydrograph file per element and closes the run with the
// catchment water balance (depths in mm over the total element area).
#include <algorithm>
#include <cmath>
#include <new>

#include "base/numeric.h"
#include "base/units.h"
#include "sim/simulation.h"

namespace orvante {

namespace {
// An element wider than this [m] is a plane in the water balance (a channel's width is 0).
constexpr double PlaneWidthThreshold = 0.001;
// The slope [m/m] a channel gets when its row gives none.
constexpr double DefaultChannelSlope = 0.01;
}  // namespace

namespace msg = orvante2007messages;

void TSimulationOrvante2007::RunSimulation() {
  // The run's floating-point traps; the thread's floating-point state is restored on return.
  const TFloatTraps traps;
  FloatTraps = TFloatTraps::Current();
  try {
    Run();
    if (FloatTraps) FloatTraps->RaiseDeferred();
  } catch (const std::exception& error) {
    const TFloatTrapsPaused paused;
    ClearFloatErrors();
    HandleCaught("RunSimulation", error, ecRunSimulation, msg::simulationterminatedmessage);
  }
  FloatTraps = nullptr;
}

void TSimulationOrvante2007::Run() {
  if (StopFlag) return;
  Guarded("InitialiseData", ecInitialiseData, msg::simulationterminatedmessage,
          [&] { InitialiseData(); });
  if (StopFlag) return;

  TCatchmentRec& header = Catchment.TCatchmentRec;
  const int elementCount = header.ElementCount;
  for (int i = 0; i < elementCount; ++i) {
    const int percent =
        Trunc(static_cast<double>(i + 1) / elementCount * units::PercentPerFraction);
    if (ShowProgress) {
      const TFloatTrapsPaused paused;  // the caller's code, with the caller's arithmetic
      ShowProgress(percent, i);
    }
    if (StopFlag || PollStopRequest()) return;

    if (!StartElement(i) || !ComputeElement(i)) return;
  }

  // The last computed element is the catchment outlet.
  const double timeStep = header.TimeStep;
  WaterBalance.OutletVolume = 0.0;
  for (int j = 1; j <= StepCount; ++j) {
    WaterBalance.OutletVolume = WaterBalance.OutletVolume + timeStep * OutletDischarge[j];
  }
  Guarded("ConvertUnits(2)", ecConvertUnits, msg::simulationterminatedmessage,
          [&] { ConvertUnits(2); });
  if (StopFlag) return;

  CloseWaterBalance();
  const std::string rule(38, '=');
  LogLine(rule);
  LogLine("  End of run ORVANTE 2010 simulation");
  LogLine(rule);
  CompletedFlag = true;
  StopFlag = true;
}

// Element i's start: the working copy of its record prepared for its procedure (recession
// factor in m, contributing area, rain depth, interception and store slice cleared), a
// summary of its own (a plane without rills must not report the gross rill erosion of the
// plane before it), its area added to TotalArea [m^2], and room in the hydrograph store for
// its slice (code 1028). False when the run has stopped.
bool TSimulationOrvante2007::StartElement(int i) {
  CurrentElement = Catchment.Arr_elements[i];
  PrepareElement();
  CurrentIndex = i;
  CurrentElement.RecessionFactor = CurrentElement.RecessionFactor / units::MillimetresPerMetre;
  CurrentElement.ContributingArea = 0.0;
  CurrentElement.NetRainDepth = 0.0;
  CurrentElement.TotalInterception = 0.0;
  CurrentElement.ElementCounter = 0;
  // Every element starts a summary of its own: a plane without rills must not report the
  // gross rill erosion of the plane before it.
  CurrentSummary = TElementSummary{};
  TotalArea = TotalArea + CurrentElement.Length * CurrentElement.Width;
  Guarded([&] { return "HydrographStore(" + FormatInteger(CurrentIndex) + ")"; }, ecHydrographStore,
          msg::applicationterminated,
          [&] {
            try {
              GrowHydrographStore();
            } catch (const std::bad_alloc&) {
              LogLine("");
              LogLine("QS needs to be dimensioned larger");
              throw;
            }
          });
  return !StopFlag;
}

// Element i computed by its procedure (codes 1004, 1005; a thalweg runs none), its rain volume
// added to TotalVolume [m^3], its hydrograph file written (code 1003), and its record, summary
// and profile kept for the reports. False when the run has stopped.
bool TSimulationOrvante2007::ComputeElement(int i) {
  switch (CurrentElement.ElementKind) {
    case TElementKind::Plane:
      Guarded([&] { return "Plane(" + FormatInteger(CurrentIndex) + ")"; }, ecPlane,
              msg::applicationterminated, [&] { Plane(); });
      break;
    case TElementKind::Channel:
      Guarded([&] { return "Channel(" + FormatInteger(CurrentIndex) + ")"; }, ecChannel,
              msg::applicationterminated, [&] { Channel(); });
      break;
    case TElementKind::Thalweg:
      break;
  }
  if (StopFlag) return false;
  WarnOfBalanceError();

  TotalVolume =
      TotalVolume + CurrentElement.Width * CurrentElement.NetRainDepth * CurrentElement.Length;
  Guarded([&] { return "WriteHydrograph(" + FormatInteger(CurrentElement.ElementNo) + ")1)"; },
          ecWriteHydrograph, msg::simulationterminatedmessage,
          [&] { WriteHydrograph(CurrentElement.SpecificGravity); });
  if (StopFlag) return false;
  OnElementWritten();
  KeepElementResult();

  Catchment.Arr_elements[i] = CurrentElement;
  ElementSummaries[i] = CurrentSummary;
  ElementProfiles[i] = NodeProfile;
  return true;
}

void TSimulationOrvante2007::WarnOfBalanceError() {
  if (!BalanceAlarm(CurrentSummary)) return;
  LogLine("WARNING: Element " + FormatInteger(CurrentElement.ElementNo) + ": water balance error " +
          FormatFixed(CurrentSummary.BalanceErrorPercent, 6, 2) + " % of its inflow (more than " +
          FormatFixed(BalanceAlarmPercent, 1, 0) + " %); a shorter time step usually reduces it");
}

bool TSimulationOrvante2007::PollStopRequest() {
  if (StopRequested == nullptr || !StopRequested->load(std::memory_order_relaxed)) return false;
  StoppedOnRequest = true;
  StopFlag = true;
  return true;
}

void TSimulationOrvante2007::KeepElementResult() {
  const TElement& e = CurrentElement;
  TElementResult& result = ElementResults.emplace_back();
  result.ElementNo = e.ElementNo;
  result.Kind = e.ElementKind;
  result.Length = e.Length;
  result.Width = e.Width;
  result.ContributingArea = e.ContributingArea;
  result.Summary = CurrentSummary;
  result.Rows.reserve(static_cast<std::size_t>(std::max(StepCount, 0)));
  for (int j = 1; j <= StepCount; ++j) result.Rows.push_back(StepTable[j]);
}

void TSimulationOrvante2007::CloseWaterBalance() {
  TWaterBalance& wb = WaterBalance;
  // With no element area (or no rain) there is nothing to balance: the terms stay 0.
  const bool hasArea = TotalArea > 0.0;
  wb.TotalRainfallDepth = hasArea ? TotalVolume / TotalArea * units::MillimetresPerMetre : 0.0;
  wb.RunoffDepth = hasArea ? wb.OutletVolume / TotalArea : 0.0;
  wb.BasinRunoff = units::MillimetresPerMetre * wb.RunoffDepth;
  wb.PlaneStorage = wb.PlaneInfiltrationTotal = 0.0;
  wb.ChannelStorage = wb.ChannelInfiltrationTotal = wb.PondStorage = 0.0;
  for (int e = 0; e < Catchment.TCatchmentRec.ElementCount; ++e) {
    const TElement& element = Catchment.Arr_elements[e];
    if (element.Width > PlaneWidthThreshold) {
      wb.PlaneStorage += element.RemainingStorage;
      wb.PlaneInfiltrationTotal += element.InfiltrationVolume;
    } else if (element.PondFlag == 0) {
      wb.ChannelStorage += element.RemainingStorage;
      wb.ChannelInfiltrationTotal += element.InfiltrationVolume;
    } else if (element.PondFlag == 1) {
      wb.PondStorage += element.RemainingStorage;
    }
  }
  for (double* term : {&wb.PlaneStorage, &wb.PlaneInfiltrationTotal, &wb.ChannelStorage,
                       &wb.ChannelInfiltrationTotal, &wb.PondStorage}) {
    *term = hasArea ? *term / TotalArea * units::MillimetresPerMetre : 0.0;
  }
  wb.BalanceTotal = wb.PlaneStorage + wb.BasinRunoff + wb.ChannelStorage + wb.PondStorage +
                    wb.PlaneInfiltrationTotal + wb.ChannelInfiltrationTotal;
  wb.BalanceError = wb.TotalRainfallDepth != 0.0
                        ? (wb.TotalRainfallDepth - wb.BalanceTotal) / wb.TotalRainfallDepth *
                              units::PercentPerFraction
                        : 0.0;
}

void TSimulationOrvante2007::PrepareElement() {
  TElement& e = CurrentElement;
  Catchment.TCatchmentRec.SedimentLevel = 2;
  e.PondFlag = 0;
  for (std::int32_t* contributor :
       {&e.UpperPlane, &e.RightPlane, &e.LeftPlane, &e.UpperChannel1, &e.UpperChannel2}) {
    if (*contributor <= 0) *contributor = 0;
  }
  if (e.SpecificGravity <= 0.0) e.SpecificGravity = units::QuartzSpecificGravity;
  if (e.RockCover <= 0.0) e.RockCover = 0.0;
  e.RockEmbeddedSign = e.RockEmbeddedCode >= 1 ? 1 : -1;
  if (e.ElementKind == TElementKind::Channel && e.RillSlope <= 0.0)
    e.RillSlope = DefaultChannelSlope;
  // A channel has no width: a value in its row's Width column is ignored, so that the solver
  // routes it as a channel and no rain is counted on it.
  if (e.ElementKind == TElementKind::Channel) e.Width = 0.0;
}

}  // namespace orvante
