// The working state of the implicit kinematic-wave solver and its root finder. Written only by
// the solver's procedures (flow/implicit.cpp for planes, flow/implicit_channel.cpp and
// flow/contribution.cpp for channels, flow/root_finding.cpp for the objective's name) and read
// by them and by the objectives they hand to the root finder; the rest of the simulation reads
// the solver's results from the step state (H2, VEL2, Chan.a2 ...), never from here. The
// simulation object derives from it, so the solver names the fields directly.
#pragma once

#include <cstdint>

#include "base/checked_array.h"
#include "flow/section_geometry.h"

namespace orvante {

struct TImplicitSolverState {
  // Working copies of the plane flow path being solved, nodes 1..N: depths at the start and
  // the end of the step [m] and the net lateral input [m/s].
  TNodeArray<double> W1, W2, WQ;
  // Upper node j of the interval being solved (node or step index of the head's objective);
  // the objectives solve for node j + 1.
  std::int32_t CurNode = 0;
  // The parts of the plane objective that do not depend on the trial depth, set once per node
  // by SetBoxInterval: the sections of the upper node at both levels and of the lower node at
  // the old level, and the lateral inflow over the interval and the step, times 2 [m^2 or m].
  TSectionValues BoxOldUpper, BoxNewUpper, BoxOldLower;
  double BoxLateral = 0.0;
  // The channel objective's old-level values, set once per node: mean area [m^2] of the
  // interval, its celerity [m/s] and the infiltrating perimeter [m] of the lower node.
  double ChannelOldMeanArea = 0.0;
  double ChannelOldCelerity = 0.0;
  double ChannelOldLowerWetted = 0.0;
  // [m] Distance the rising front has travelled from the top of the main path and of the
  // interrill strip; kept between calls, elements and runs of the object.
  double FrontMain = 0.0;
  double FrontInterrill = 0.0;
  // The objective the bisection evaluated last, for the trace of an error in its next one.
  const char* LastObjectiveName = "";
  // Objective evaluations of the run, for the benchmarks' cost per node-step: every one the
  // root finder made (Newton and bisection, plane, channel and channel head), and of them
  // those of the plane objective.
  std::int64_t ObjectiveEvaluations = 0;
  std::int64_t PlaneEvaluations = 0;
};

}  // namespace orvante
