// What the Python module's entry points hand to the engine, for fuzz_python and its replay test: a
// script changes element parameters of the small test catchment (Element.__setattr__: any column of
// any element to any double, NaN and infinities included) and runs it (orvante.run, with or
// without keep_filled_rills), through the C++ calls the module makes: SetElementParameter,
// RunModel and SummaryJson. The input: its first byte the keep_filled_rills flag (lowest bit),
// then records of 10 bytes (element index, column index, an IEEE double in native byte order).
// A refusal (EOrvanteError) or a run that ends in an ANOMALY is an answer; a crash, undefined
// behaviour, a leak, or a NaN or infinity in the water balance of a run that ended NORMALLY is
// a finding.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/errors.h"
#include "data/element_columns.h"
#include "data/readers.h"
#include "reports/scriptable_outputs.h"
#include "sim/model_run.h"
#include "studies/parameters.h"

namespace orvante::fuzz {

inline constexpr std::size_t RecordBytes = 2 + sizeof(double);

// The small test catchment and its rainfall, read once.
inline const TCatchment& SmallCatchment() {
  static const std::unique_ptr<TCatchment> catchment = [] {
    auto read = std::make_unique<TCatchment>();
    ReadCatchment(*read, ORVANTE_FIXTURES "/catchment-small.txt");
    return read;
  }();
  return *catchment;
}
inline const TEvent& SmallRainfall() {
  static const std::unique_ptr<TEvent> event = [] {
    auto read = std::make_unique<TEvent>();
    ReadRainfall(*read, ORVANTE_FIXTURES "/rainfall-small.txt");
    return read;
  }();
  return *event;
}

// True when every figure of the balance is a finite number.
inline bool Finite(const TWaterBalance& b) {
  for (const double value : {b.OutletVolume, b.RunoffDepth, b.BasinRunoff, b.TotalRainfallDepth,
                             b.PlaneInfiltrationTotal, b.ChannelInfiltrationTotal, b.PlaneStorage,
                             b.ChannelStorage, b.PondStorage, b.BalanceTotal, b.BalanceError}) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

// Applies the parameter records of `data` to a copy of the small catchment and runs it (see
// above); aborts on a finding.
inline void RunPythonScript(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const TCatchment& small = SmallCatchment();
  auto catchment = std::make_unique<TCatchment>(small);
  const int elementCount = catchment->TCatchmentRec.ElementCount;
  const auto columns = ElementColumns();
  for (std::size_t at = 1; at + RecordBytes <= size; at += RecordBytes) {
    TElement& element = catchment->Arr_elements[data[at] % elementCount];
    const TElementColumn& column = columns[data[at + 1] % columns.size()];
    if (column.Type != TColumnType::Real && column.Type != TColumnType::Integer) continue;
    double value = 0.0;
    std::memcpy(&value, data + at + 2, sizeof value);
    try {
      SetElementParameter(element, column, value);
    } catch (const EOrvanteError&) {
    }
  }
  TRunOptions options;
  options.Model.KeepFilledRills = (data[0] & 1) != 0;
  try {
    const TRunResult result = RunModel(*catchment, SmallRainfall(), options);
    if (result.Normal && !Finite(result.WaterBalance)) std::abort();
    SummaryJson(result, *catchment, {});
  } catch (const EOrvanteError&) {
  }
}

}  // namespace orvante::fuzz
