// The run's state sized to the run: the series over time steps, the rainfall rows of the
// event, the per-element records and the shared hydrograph store hold what this catchment
// and this event need, allocated once when the run is created (the store grows between
// elements). A run whose state cannot fit in the memory of the computer is refused before it
// starts, with the size it would need.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <new>

#include "base/number_format.h"
#include "sim/simulation.h"

namespace orvante {

namespace {

// Entries beyond the last step and the last rainfall row: the step loops read the entry
// after the one they end on.
constexpr long long StepMargin = 2;
constexpr double BytesPerMegabyte = 1024.0 * 1024.0;

// Bytes of memory a run may use: the physical memory, or less when the process has a limit
// on its address space or data.
double AvailableBytes() {
  double bytes =
      static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * static_cast<double>(::sysconf(_SC_PAGESIZE));
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      bytes = std::min(bytes, static_cast<double>(limit.rlim_cur));
    }
  }
  return bytes;
}

}  // namespace

// Reads TimeStepCount, the catchment's ElementCount and the event's SeriesCount; sizes every
// run-sized array (entries 0: the step series for the regular steps and one more a rainfall
// breakpoint, the hydrograph store's slices for the regular steps) and sets LastQuarterStepIndex to
// the store's capacity. Raises ERunTooLarge when the state would not fit in memory.
void TSimulationOrvante2007::SizeState() {
  // A plane's step that would pass a rainfall breakpoint ends on it, and the next step starts
  // there: every breakpoint can add one step to the run's regular ones.
  const long long regularHigh = static_cast<long long>(TimeStepCount) + StepMargin;
  const long long stepHigh = regularHigh + std::max<long long>(Event.SeriesCount, 0);
  const long long rowHigh = std::max<long long>(stepHigh, Event.SeriesCount + StepMargin);
  const long long elementCount = std::max<long long>(Catchment.TCatchmentRec.ElementCount, 0);

  // What the state takes: the step series, the rainfall tables and rows, the per-element
  // records and the hydrograph store at its largest (every element's slice kept).
  constexpr int stepSeriesCount = 11;
  const double steps = static_cast<double>(stepHigh + 1);
  const double rows = static_cast<double>(rowHigh + 1);
  const double elements = static_cast<double>(elementCount);
  const double bytes =
      steps * (stepSeriesCount * sizeof(double) + sizeof(TStepRow)) +
      rows * (sizeof(TIntervalRecord) + sizeof(TEnergyRecord) + 6.0 * 2.0 * sizeof(double)) +
      elements * (sizeof(TNodeProfile) + sizeof(TElementSummary)) +
      2.0 * sizeof(double) * (elements + 2.0) * static_cast<double>(regularHigh + 1);
  const double available = AvailableBytes();
  const auto refuse = [&] {
    throw ERunTooLarge("Cannot start the run: its " + FormatInteger(TimeStepCount) +
                       " time steps over " + FormatInteger(static_cast<int>(elementCount)) +
                       " elements need about " + FormatFixed(bytes / BytesPerMegabyte, 0, 0) +
                       " MB of memory, and " + FormatFixed(available / BytesPerMegabyte, 0, 0) +
                       " MB are available");
  };
  if (bytes > available) refuse();

  try {
    for (TStepArray<double>* series : {&StepTime, &OutletDischarge, &StepRain, &StepInfiltration,
                                       &UpstreamDischarge, &UpstreamConcentration, &LateralInflow,
                                       &LateralConcentration, &UpperInflow, &UpperArea}) {
      series->Resize(stepHigh);
    }
    StepTable.Resize(stepHigh);
    Event.SizeRows(std::max<long long>(rowHigh, Event.LastRow()));
    IntervalTable.Resize(rowHigh);
    EnergyTable.Resize(rowHigh);
    ElementProfiles.Resize(elementCount - 1);
    ElementSummaries.Resize(elementCount - 1);
    UnifiedDischarge.Resize(2 * regularHigh);
    UnifiedConcentration.Resize(2 * regularHigh);
  } catch (const std::bad_alloc&) {
    refuse();
  }
  LastQuarterStepIndex = static_cast<std::int32_t>(UnifiedDischarge.High());
}

// Reads the ElementCounter of every element (the start of its slice in the store, 0 when it
// has none or it has been read) and TimeStepCount; grows UnifiedDischarge and
// UnifiedConcentration so that the current element's slice, which starts at most one step
// series after the latest slice, fits with its closing entry, and sets LastQuarterStepIndex
// to the new capacity. Grows at least twofold, so that a run grows its store a few times.
void TSimulationOrvante2007::GrowHydrographStore() {
  long long latest = 0;
  for (int i = 0; i < Catchment.TCatchmentRec.ElementCount; ++i) {
    latest = std::max<long long>(latest, Catchment.Arr_elements[i].ElementCounter);
  }
  const long long stepHigh = static_cast<long long>(TimeStepCount) + StepMargin;
  const long long needed = latest + 2 * stepHigh;
  if (needed <= UnifiedDischarge.High()) return;
  const long long high = std::max(needed, 2 * UnifiedDischarge.High());
  if (high > std::numeric_limits<std::int32_t>::max()) {
    throw std::bad_alloc();  // slice starts are 32-bit element fields
  }
  UnifiedDischarge.Resize(high);
  UnifiedConcentration.Resize(high);
  LastQuarterStepIndex = static_cast<std::int32_t>(high);
}

}  // namespace orvante
