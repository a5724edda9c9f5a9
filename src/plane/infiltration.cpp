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
#include "plane/infiltration_laws.h"
#include "sim/simulation.h"

namespace orvante {

void TSimulationOrvante2007::PlaneInfiltration(TNodeArray<double>& NetInput, int Nodes, int Kind,
                                               double Rain) {
  const TElement& element = CurrentElement;
  TInfiltrationState& soil = Infiltration;
  const double P = 60000.0 * Rain;                     // [mm/min]
  const double dt = DT / 60.0;                         // [min]
  const double t = StepTime[StepIndex] / 60.0;         // [min] end of the step
  const double Ks = element.SatConductivityPerMinute;  // [mm/min]
  const double G = element.CapillaryDrive;             // [mm]
  const double thetaI = element.InitialMoisture;
  const double thetaS = element.MaxMoisture;
  const double a = element.InfiltrationParam3;
  const double b = element.InfiltrationParam2;  // [1/min]
  const double Z = element.NonErodibleDepth;    // [m]

  const double Wt = (thetaS - 0.03) * Z * 1000.0;  // [mm] water the layer can release
  double W = (thetaS - thetaI) * Z * 1000.0;       // [mm] running deficit of this call

  if (StepTime[StepIndex] <= 1.01 * DT) {
    const double storage =
        a < 0.0 ? (1.0 + a * std::exp(-b * t)) * G * (thetaS - thetaI) : G * (thetaS - thetaI);
    for (int kind = 1; kind <= 2; ++kind) {
      soil.InfiltrationRate[kind].Fill(1, MaxNodeIndex, 0.0);
      soil.CapillaryStorage[kind].Fill(1, MaxNodeIndex, storage);
      soil.SurfaceState[kind].Fill(1, MaxNodeIndex, SurfaceDry);
      soil.CumulativeInfiltration[kind].Fill(1, MaxNodeIndex, 0.0);
      soil.SoilMoisture[kind].Fill(1, MaxNodeIndex, thetaI);
      soil.PondingInfiltration[kind].Fill(1, MaxNodeIndex, 0.0);
    }
  }

  const TNodeArray<double>& h = Kind == 2 ? H1 : InterrillH1;  // [m] depth at the step start
  const int model = Catchment.TCatchmentRec.InfiltrationModel;
  // [mm/min] the conductivity at the end of the step, the same for every node
  const double Kt = EffectiveConductivityAt(Ks, a, b, t);
  if (Nodes >= 1) soil.EffectiveConductivity = Kt;
  for (int i = 1; i <= Nodes; ++i) {
    double& rate = soil.InfiltrationRate[Kind][i];
    double& F = soil.CumulativeInfiltration[Kind][i];
    double& B = soil.CapillaryStorage[Kind][i];
    double& state = soil.SurfaceState[Kind][i];
    double& theta = soil.SoilMoisture[Kind][i];

    // Standing water of the node [mm]: the mean of the depths around it.
    const double D = i == 1 ? 1000.0 * h[1] : 1000.0 * (h[i] + h[i - 1]) / 2.0;
    double s = 0.0;  // [mm/min] supply from standing water, once water has reached the node
    if (state != SurfaceDry && D > 0.0) s = D / dt;
    const double r = s + P;  // [mm/min] supply rate

    if (r > Kt + NoRateExcess) {
      if (model == 0) {
        rate = ParlangeSmithRate(F, r, B, Kt);
      } else if (model == 1) {
        soil.PondingTime = MorelSeytouxPondingTime(B, r, Kt);
        MorelSeytouxRate(rate, soil.PondingInfiltration[Kind][i], r, Kt, B, dt, t,
                         soil.PondingTime);
      }
      F = F + dt * rate;
      NetInput[i] = P - rate;  // only the rain enters; standing water only raises the supply
      state = NetInput[i] <= 0.0 ? SurfaceInfiltrating : SurfaceExcess;
    } else {
      if (F < W) {
        theta = thetaI + Power(F / W, element.InfiltrationParam1) * (thetaS - thetaI);
        if (theta > 0.99 * thetaS) theta = 0.99 * thetaS;
        W = W - F;
        if (W < NoSoilDeficit) W = 0.0;
      } else {
        theta = 0.99 * thetaS;
        double x = dt * Ks;  // [mm] drained with the conductivity without time factor
        if (x > F) x = F;
        W = W + x;
        F = F - x;
        theta = theta - x / Wt;
        if (theta < 0.03) theta = 0.03;
      }
      state = SurfaceRedistributing;
      B = (thetaS - theta) * G;
      NetInput[i] = -D / dt;  // all standing water is lost; the rain infiltrates completely
    }
  }

  for (int i = 1; i <= Nodes; ++i) NetInput[i] = NetInput[i] / 60000.0;  // mm/min to m/s
}

}  // namespace orvante
