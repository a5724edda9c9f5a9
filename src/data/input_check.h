// The input check run before a simulation by every client that runs the model (`orvante run`,
// `calibrate`, `ensemble`, the desktop program, the Python module) and shown by `orvante
// inspect`: what the read catchment and rainfall hold that is certain to make the run fail or
// certain to give wrong results is refused; what is only questionable is a warning. Every text
// names the file, and the line or the element, the field and the reason; each client shows
// the texts unchanged.
//
// Refused:
//   - rainfall: times that do not increase (an interval of zero or negative length), a
//     cumulative depth that goes down, a rainfall that ends at or before time 0.001 (the
//     simulated time, which stops 0.001 before the last rainfall time, would be 0 or less);
//   - header: SimulationTime or TimeStep not positive, TimeUnits not 1, 2 or 3, more time
//     steps than fit the memory bound of a run (with the smallest TimeStep that fits): a run
//     keeps about 200 bytes per step plus 16 bytes per step for each element and two more (the
//     hydrograph store), and its state is held to 1 GiB;
//   - the simulated window (SimulationTime, or 0.001 before the last rainfall time when the
//     rainfall ends first) shorter than one TimeStep, a rainfall that starts at or after its
//     end (none of the rain would fall in the simulated time);
//   - elements: a contributor number (UpperPlane, RightPlane, LeftPlane, UpperChannel1,
//     UpperChannel2) that names no element or the element itself, contributors that form a
//     circle; a Length, a plane's Width, NonErodibleDepth or CapillaryDrive, or a channel's
//     BottomWidth that is not positive (the model divides by them); a plane's MaxMoisture
//     not above its InitialMoisture or not above 0.03;
//   - the catchment text: an empty line inside the element table followed by more element
//     rows (the reader stops at the first empty line and would drop them); a column title
//     (line 3) that is not the title of its position, when most words of the line are column
//     titles (data/element_columns.h gives both spellings of each): the reader takes a row's
//     values by position, so columns swapped with their titles would feed each other's
//     parameter.
// Warnings: an element row with more values than the column-title line has titles (values
// past the last title are ignored, a value too many in the middle shifts every later
// column) or fewer values than a row needs (the reader takes the rest from the next line);
// every value outside its sensible range (data/element_columns.h); a SoilTimeParam of 0.
#pragma once

#include <string>
#include <vector>

#include "data/catchment.h"
#include "data/event.h"

namespace orvante {

struct TInputCheck {
  std::vector<std::string> Refusals;  // the run would fail or be wrong: do not run
  std::vector<std::string> Warnings;  // questionable values: run, but tell the user
};

// The names and lines of the files the records were read from, for the messages and for the
// checks of the catchment text itself (empty when not at hand).
struct TInputSources {
  std::string CatchmentName;
  std::vector<std::string> CatchmentLines;
  std::string RainfallName;
};

// Checks catchment (and event, when not null) as the reader left them.
TInputCheck CheckInputs(const TCatchment& catchment, const TEvent* event,
                        const TInputSources& sources);

}  // namespace orvante
