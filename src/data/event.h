// The rainfall event: a cumulative rainfall curve of one rain gauge (gauge 1), rows 1..N.
// Its six series hold the rows that SizeRows gives them: the reader sizes them to the rows it
// reads, a run to what its time steps need as well.
#pragma once

#include <cstdint>
#include <string>

#include "base/checked_array.h"

namespace orvante {

struct TEvent {
  std::int32_t PairCount = 0;    // rows of the rainfall series that the run uses
  std::string EventName;         // "Imported from Excel" after a read
  TGaugeSeries RainRateSeries;   // [m/s] rain rate reaching the element at each step
  TGaugeSeries CumRain;          // [mm; m/s during a run] cumulative rain, then intensities
  TGaugeSeries RainTime;         // [TimeUnits; s during a run] times of the curve
  TGaugeSeries RainColumn;       // [mm] second column of the file: cumulative rainfall
  TGaugeSeries TimeColumn;       // [TimeUnits] first column of the file: time
  TGaugeSeries CumRainCopy;      // [mm] copy of the cumulative curve, never converted
  std::int32_t SeriesCount = 0;  // rows stored by the reader
  std::int32_t GaugeCount = 0;   // the reader sets 1
  double MaxIntensity = 0.0;     // [m/s] largest interval intensity of the event

  // Gives every series of every gauge the rows 0..lastRow: rows kept keep their values, new
  // rows are 0. Raises std::bad_alloc when memory runs out.
  void SizeRows(long long lastRow) {
    for (TGaugeSeries* series :
         {&RainRateSeries, &CumRain, &RainTime, &RainColumn, &TimeColumn, &CumRainCopy}) {
      for (int g = 0; g <= MaxGaugeIndex; ++g) (*series)[g].Resize(lastRow);
    }
  }
  // The last row the series hold.
  long long LastRow() const { return TimeColumn[1].High(); }
};

}  // namespace orvante
