// Infiltration on a plane for one time step: turns the rain of the step and the water standing
// on each node into the node's net lateral input (rain minus infiltration, or the loss of the
// standing water when the soil takes more than it is offered). Between rain bursts, whenever
// the supply falls to the conductivity or below, the soil water is redistributed and the
// infiltrability recovers.
//
// Units: the laws work in mm and mm/min (SatConductivityPerMinute, set by the plane
// procedure); Rain and the net input returned are in m/s, flow depths in m.
// The state tables carry over from step to step within a plane and are initialised in its
// first step: both calls of that step (rill nodes, then interrill nodes) initialise, so the
// interrill call also resets the rill nodes that the rill call has just computed. The running
// deficit W is a single value for one call: the redistribution of one node changes the W that
// the next nodes of the same call see.
#include <cmath>

#include "base/numeric.h"
#include "base/units.h"
#include "plane/infiltration_laws.h"
#include "sim/simulation.h"

namespace orvante {

namespace {

// [v/v] The moisture a draining layer keeps.
constexpr double ResidualMoisture = 0.03;

// The soil of the element over one step, in the laws' units: rain P [mm/min], step length dt
// and end t [min], conductivity Ks [mm/min] without time factor, capillary drive G [mm],
// initial and saturated moisture, the time factor's a and b [1/min], the pore-size exponent
// Lambda of the redistribution, the water Wt [mm] the layer above the non-erodible depth can
// release, and the deficit Deficit [mm] a call starts from.
struct TSoilStep {
  double P = 0.0, dt = 0.0, t = 0.0;
  double Ks = 0.0, G = 0.0;
  double thetaI = 0.0, thetaS = 0.0;
  double a = 0.0, b = 0.0;
  double Lambda = 0.0;
  double Wt = 0.0, Deficit = 0.0;
};

// The soil of element e for rain Rain [m/s] over a step of DT [s] ending at StepEnd [s].
TSoilStep SoilStepOf(const TElement& e, double Rain, double DT, double StepEnd) {
  TSoilStep s;
  s.P = units::MillimetresPerMinutePerMetrePerSecond * Rain;
  s.dt = DT / units::SecondsPerMinute;
  s.t = StepEnd / units::SecondsPerMinute;
  s.Ks = e.SatConductivityPerMinute;
  s.G = e.CapillaryDrive;
  s.thetaI = e.InitialMoisture;
  s.thetaS = e.MaxMoisture;
  s.a = e.InfiltrationParam3;
  s.b = e.InfiltrationParam2;
  s.Lambda = e.InfiltrationParam1;
  const double Z = e.NonErodibleDepth;  // [m]
  s.Wt = (s.thetaS - ResidualMoisture) * Z * units::MillimetresPerMetre;
  s.Deficit = (s.thetaS - s.thetaI) * Z * units::MillimetresPerMetre;
  return s;
}

// The soil state of both node kinds as a plane starts: nothing infiltrated, dry surface,
// initial moisture, and the capillary storage [mm] G (thetaS - thetaI), with the time factor
// 1 + a exp(-b t) when a < 0.
void StartSoilState(TInfiltrationState& soil, const TSoilStep& s) {
  const double storage = s.a < 0.0
                             ? (1.0 + s.a * std::exp(-s.b * s.t)) * s.G * (s.thetaS - s.thetaI)
                             : s.G * (s.thetaS - s.thetaI);
  for (int kind = 1; kind <= 2; ++kind) {
    soil.InfiltrationRate[kind].Fill(1, MaxNodeIndex, 0.0);
    soil.CapillaryStorage[kind].Fill(1, MaxNodeIndex, storage);
    soil.SurfaceState[kind].Fill(1, MaxNodeIndex, SurfaceDry);
    soil.CumulativeInfiltration[kind].Fill(1, MaxNodeIndex, 0.0);
    soil.SoilMoisture[kind].Fill(1, MaxNodeIndex, s.thetaI);
    soil.PondingInfiltration[kind].Fill(1, MaxNodeIndex, 0.0);
  }
}

// Node i of kind Kind under supply r [mm/min] above the conductivity Kt [mm/min]: its
// infiltration rate by the law `model` (0 Parlange-Smith, 1 Morel-Seytoux from the node's
// ponding time under this supply), the cumulative infiltration F advanced by a step of it, and the
// surface state. Returns the net input [mm/min]: only the rain enters, standing water only raises
// the supply.
double InfiltratingNode(TInfiltrationState& soil, int Kind, int i, double r, double Kt, int model,
                        const TSoilStep& s) {
  double& rate = soil.InfiltrationRate[Kind][i];
  double& F = soil.CumulativeInfiltration[Kind][i];
  if (model == 0) {
    rate = ParlangeSmithRate(F, r, soil.CapillaryStorage[Kind][i], Kt);
  } else if (model == 1) {
    const double tp = MorelSeytouxPondingTime(soil.CapillaryStorage[Kind][i], r, Kt);  // [min]
    MorelSeytouxRate(rate, soil.PondingInfiltration[Kind][i], r, Kt, soil.CapillaryStorage[Kind][i],
                     s.dt, s.t, tp);
  }
  F = F + s.dt * rate;
  const double netInput = s.P - rate;
  soil.SurfaceState[Kind][i] = netInput <= 0.0 ? SurfaceInfiltrating : SurfaceExcess;
  return netInput;
}

// Node i of kind Kind whose supply the soil takes whole: the infiltrated water F [mm] is
// redistributed in the layer (moisture rises with (F / W)^Lambda while F is below the running
// deficit W [mm], which F then lowers; otherwise the layer drains at Ks for the step, which
// raises W), the capillary storage recovers with the moisture, and the standing water D
// [mm] is lost. Returns the net input [mm/min].
double RedistributingNode(TInfiltrationState& soil, int Kind, int i, double D, const TSoilStep& s,
                          double& W) {
  double& F = soil.CumulativeInfiltration[Kind][i];
  double& theta = soil.SoilMoisture[Kind][i];
  if (F < W) {
    theta = s.thetaI + Power(F / W, s.Lambda) * (s.thetaS - s.thetaI);
    if (theta > 0.99 * s.thetaS) theta = 0.99 * s.thetaS;
    W = W - F;
    if (W < NoSoilDeficit) W = 0.0;
  } else {
    theta = 0.99 * s.thetaS;
    double x = s.dt * s.Ks;  // [mm] drained with the conductivity without time factor
    if (x > F) x = F;
    W = W + x;
    F = F - x;
    theta = theta - x / s.Wt;
    if (theta < ResidualMoisture) theta = ResidualMoisture;
  }
  soil.SurfaceState[Kind][i] = SurfaceRedistributing;
  soil.CapillaryStorage[Kind][i] = (s.thetaS - theta) * s.G;
  return -D / s.dt;  // all standing water is lost; the rain infiltrates completely
}

}  // namespace

// Nodes 1..Nodes of kind Kind in the order of the path: each node's supply is the rain and,
// once water has reached it, its standing water (the mean depth around it at the step start);
// a supply above the effective conductivity infiltrates by the law, a lower one is taken
// whole while the soil redistributes.
void TSimulationOrvante2007::PlaneInfiltration(TNodeArray<double>& NetInput, int Nodes, int Kind,
                                               double Rain) {
  TInfiltrationState& soil = Infiltration;
  const TSoilStep step = SoilStepOf(CurrentElement, Rain, DT, StepTime[StepIndex]);
  double W = step.Deficit;  // [mm] running deficit of this call
  if (StepTime[StepIndex] <= 1.01 * DT) StartSoilState(soil, step);

  const TNodeArray<double>& h = Kind == 2 ? H1 : InterrillH1;  // [m] depth at the step start
  const int model = Catchment.TCatchmentRec.InfiltrationModel;
  // [mm/min] the conductivity at the end of the step, the same for every node
  const double Kt = EffectiveConductivityAt(step.Ks, step.a, step.b, step.t);
  for (int i = 1; i <= Nodes; ++i) {
    // Standing water of the node [mm]: the mean of the depths around it.
    const double D = i == 1 ? units::MillimetresPerMetre * h[1]
                            : units::MillimetresPerMetre * (h[i] + h[i - 1]) / 2.0;
    double s = 0.0;  // [mm/min] supply from standing water, once water has reached the node
    if (soil.SurfaceState[Kind][i] != SurfaceDry && D > 0.0) s = D / step.dt;
    const double r = s + step.P;  // [mm/min] supply rate
    NetInput[i] = r > Kt + NoRateExcess ? InfiltratingNode(soil, Kind, i, r, Kt, model, step)
                                        : RedistributingNode(soil, Kind, i, D, step, W);
  }

  for (int i = 1; i <= Nodes; ++i)
    NetInput[i] = NetInput[i] / units::MillimetresPerMinutePerMetrePerSecond;
}

}  // namespace orvante
