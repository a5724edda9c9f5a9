// One computational time step of a plane, and the resampling of its outlet series.
//
// A step fixes its end time (never beyond SimulationTime, never across a rainfall
// breakpoint), brings in the flow of the upper element, sets the upper boundary of the main
// path, computes infiltration and depression storage, routes the interrill strip (when it is
// routed) and the main path with the implicit kinematic-wave solver, computes sediment, adjusts
// the rills and books the water balance. The main path is the rill (RillCount rills side by
// side) or, without rills, one sheet of width Width; the strip runs across the slope from the
// middle of an interrill area to the rill, as a sheet of unit width.
//
// Units: m, s, m/s, m^3/s; infiltration rates of the hydrograph file in mm/h; stream power in
// the units its transport-capacity form expects (cgs).
#include <algorithm>
#include <cmath>
#include <string>

#include "base/numeric.h"
#include "flow/section_geometry.h"
#include "flow/trace_text.h"
#include "sim/simulation.h"
#include "sim/unit_conversion.h"

namespace orvante {

namespace msg = orvante2007messages;

namespace {

// [m] A rill no deeper than this is flat for the section geometry of the routing: the node is
// a sheet of flow on its interrill width.
constexpr double FlatRillDepth = 1e-5;

// Fraction of a node's surface that is wetted by flow of depth h [m] on a surface with
// random roughness Rr [m]: sqrt(2 h / Rr), at most 1; 1 without roughness.
double WettedFraction(double h, double Rr) {
  return Rr > 0.0 ? std::min(std::sqrt(2.0 * h / Rr), 1.0) : 1.0;
}

// Stream power of sheet flow of depth h [m], unit discharge qCgs [cm^2/s] and mean velocity v
// [m/s] on slope s: s v 100 (ErosionOption < 1), else the effective stream power
// (qCgs 981 s)^1.5 / (100 h)^0.667.
double SheetStreamPower(int erosionOption, double s, double v, double qCgs, double h) {
  if (erosionOption < 1) return s * v * 100.0;
  return Power(qCgs * 981.0 * s, 1.5) / Power(100.0 * h, 0.667);
}

}  // namespace

void TSimulationOrvante2007::PlaneTimeStep() {
  TElement& e = CurrentElement;
  TPlaneRecord& p = Plane1;
  const TCatchmentRec& header = Catchment.TCatchmentRec;
  const int k = StepIndex;
  const int g = e.RainGauge;
  const int NN = NodeProfile.NN;
  const int NI = p.InterrillNodeCount;
  const bool routed = InterrillRouting == 1;
  const double m = MExp;
  int& j = p.RainIndex;
  auto T = [&](int index) { return Event.RainTime[g][index]; };

  // 1. Rain of the step.
  StepRain[k] = Event.RainRateSeries[0][j - 1];
  StepRain[k - 1] = StepRain[k];

  // 2. Cohesion grows from a quarter of its value, erodibility falls from four times its value.
  const double t = StepTime[k];
  const double beta = e.SoilTimeParam;
  COHEFF =
      (1.0 - std::exp(-beta * t / 60.0)) * (e.Cohesion - 0.25 * e.Cohesion) + 0.25 * e.Cohesion;
  ERODEFF = std::exp(-beta * t / 60.0) * (4.0 * e.Erodibility - e.Erodibility) + e.Erodibility;

  // 3. End of the step.
  if (StepTime[k] > header.SimulationTime) StepTime[k] = header.SimulationTime;
  if (T(j) - 0.0001 <= StepTime[k]) StepTime[k] = T(j);

  // 4. Inflow of the upper element, interpolated on the output grid [m^3/s].
  const int n = Trunc(StepTime[k] / header.TimeStep) + 1;
  const double w = (StepTime[k] - (n - 1) * header.TimeStep) / header.TimeStep;
  const double Qu = UpstreamDischarge[n] + w * (UpstreamDischarge[n + 1] - UpstreamDischarge[n]);
  const double q1 = Qu / e.RillCount;  // per rill

  // 5. Upper boundary: node 1 carries the inflow at normal depth.
  if (q1 <= 1e-6) {
    H2[1] = 0.0;
    Chan.a2[1] = 0.0;
    VEL2[1] = 0.0;
  } else if (NodeProfile.RillBottomWidth[1] > 0.0) {
    const double b = NodeProfile.RillBottomWidth[1];
    const double d0 = NodeProfile.RillDepthNode[1];
    const double z = e.RillSideSlope;
    const double P0 = 2.0 * d0 * std::sqrt(1.0 + z * z) + b;
    const double A0 = (z * d0 + b) * d0;
    const double R0 = A0 / P0;
    const double Qf = Power(R0, m) * P0 * Alpha;  // full-rill discharge
    double d = q1 <= Qf
                   ? Power(q1 / Qf, 1.0 / m) * d0
                   : Power((q1 - Qf) / Alpha / (b + NodeProfile.InterrillWidth[1]), 1.0 / m) + d0;
    TSectionValues v;
    bool converged = false;
    for (int iteration = 1; iteration <= 20 && !converged; ++iteration) {
      if (!GuardedPerimeter(1, 1, d, v, ",1")) return;
      const double delta = (v.K * Alpha - q1) / (v.dK * Alpha);
      d = d - delta;
      converged = std::abs(delta) <= 0.001 * d;
      if (!converged && d <= 0.0) d = d + 0.5 * delta;
    }
    if (!converged) {
      // The log shows the code, the termination lines and a rule.
      LogLine("4005");
      DetectedError(msg::applicationterminated, 4005, std::string(22, '-').c_str(),
                    msg::invaliditerationsmessage);
      return;
    }
    H2[1] = d;
    NodeProfile.NodeSpeed[1] = Alpha * v.KA;
    NodeProfile.TopWidth2[1] = v.T;
    VEL2[1] = q1 / v.A;
    Chan.a2[1] = v.A;
  } else {
    NodeProfile.TopWidth2[1] = p.RillSpacing;
    H2[1] = Power(Qu / (e.Width * Alpha), 1.0 / m);
    Chan.a2[1] = e.Width * H2[1];
    VEL2[1] = Qu / Chan.a2[1];
  }

  // 6. Sediment entering at the top.
  if (header.SedimentLevel >= 1) {
    Erosn.CT[1] = 0.0;
    if (H2[1] > 0.0) {
      Erosn.CT[1] =
          UpstreamConcentration[n] + w * (UpstreamConcentration[n + 1] - UpstreamConcentration[n]);
      p.SedimentInflowRate = Qu * Erosn.CT[1];
    }
  }

  // 7. Step length.
  DT = StepTime[k] - StepTime[k - 1];
  Erosn.STORI = 0.0;
  if (routed) InterrillPass = 1;

  // 8. Infiltration of the main path.
  const auto infiltrationTrace = [&](int nodes, int kind) {
    return [&, nodes, kind] {
      return "PlaneInfiltration(" + FormatInteger(e.ElementNo) + FormatGeneral(StepRain[k]) + "," +
             "Plane1.QL2," + FormatInteger(nodes) + "," + FormatInteger(kind);
    };
  };
  Guarded(infiltrationTrace(NN, 2), 1013, msg::simulationterminatedmessage,
          [&] { PlaneInfiltration(Plane1.QL2, NN, 2, StepRain[k]); });
  if (StopFlag) return;

  // 9. Depression storage, driven by the net input of the node above the outlet.
  double phi = 0.0;    // [m/s] fill rate
  double delta = 0.0;  // [m] depth drained back
  const double q = Plane1.QL2[NN - 1];
  if (q > 0.0 && p.StorageRoom > 1e-6) {
    phi = std::min(p.InterrillFraction * q, p.StorageRoom / DT);
    p.StorageRoom -= phi * DT;
    p.StoredDepth += phi * DT;
  } else if (q < 0.0 && p.StoredDepth > 1e-6) {
    delta = std::min(-q * DT * 0.15 * 0.5, p.StoredDepth);
    p.StoredDepth -= delta;
    p.StorageRoom += delta;
  }

  // 10. The interrill strip, routed across the slope into the rill.
  double qlat = 0.0;  // [m^2/s] inflow into each rill per metre of rill, both sides
  double S1 = 0.0;    // mean infiltration rate of the strip [m/s]
  double Vi = 0.0;    // [m^3] water on the strips
  if (routed) {
    Guarded(infiltrationTrace(NI + 1, 1), 1013, msg::simulationterminatedmessage,
            [&] { PlaneInfiltration(InterrillNetInput, NI + 1, 1, StepRain[k]); });
    if (StopFlag) return;
    for (int i = 1; i <= NI; ++i) {
      InterrillInput[i] = InterrillNetInput[i + 1];
      VEL1[i] = IVEL[i];
      if (InterrillInput[i] < -1e-6) {
        InterrillInput[i] = WettedFraction(InterrillH2[i], e.RecessionFactor) * InterrillInput[i];
        InterrillNetInput[i + 1] = InterrillInput[i];
      } else if (phi > 0.0) {
        InterrillInput[i] = InterrillInput[i] - phi;
        if (InterrillInput[i] <= 0.0) InterrillInput[i] = 0.0;
      }
    }
    if (StepRain[k] > 0.0 || InterrillH1[NI] > 0.0) {
      Guarded(
          [&] { return "Implicit(" + FormatInteger(NI) + "," + FormatInteger(e.ElementNo) + ")"; },
          1015, msg::simulationterminatedmessage, [&] { Implicit(NI); });
      if (StopFlag) return;
    }
    double S2 = 0.0;
    double qi = 0.0;  // [m^2/s] unit discharge of the strip node
    for (int i = 1; i <= NI; ++i) {
      AR2[i] = InterrillH2[i];
      AR1[i] = InterrillH1[i];
      FlowWidth[i] = 1.0;
      InterrillH1[i] = InterrillH2[i];
      if (i < NI) {
        S2 = S2 + InterrillH2[i] + InterrillH2[i + 1];
        S1 = S1 + (StepRain[k] - (InterrillInput[i] + InterrillInput[i + 1]) / 2.0 - phi) *
                      InterrillSpacing / p.InterrillDistance;
      }
      qi = InterrillH2[i] * IVEL[i];
      if (header.SedimentLevel >= 1) {
        NodeProfile.FlowDepthCm[i] = 100.0 * InterrillH2[i];
        NodeProfile.UnitDischargeCgs[i] = 10000.0 * qi;
        Erosn.spow[i] = 0.0;
        if (InterrillH2[i] > 1e-6) {
          Erosn.spow[i] = SheetStreamPower(header.ErosionOption, e.InterrillSlope, IVEL[i],
                                           NodeProfile.UnitDischargeCgs[i], InterrillH2[i]);
        }
      }
    }
    Vi = InterrillSpacing * S2 * e.Length / p.SlopeRatio;
    if (header.SedimentLevel >= 1) {
      if (!SetElementSettlingVelocity(p.PreviousConcentration, e.RillSlope)) return;
      Guarded(
          [&] {
            return "SedimentComputation(" + FormatInteger(e.ElementNo) + "," +
                   TraceNumber(StepRain[k]) + "," + TraceNumber(InterrillSpacing) + "," + "AR2[]," +
                   "AR1[]," + TraceNumber(p.StripLateralConcentration) + "," + FormatInteger(NI) +
                   "0,";
          },
          1017, msg::applicationterminated,
          [&] {
            SedimentComputation(AR2, AR1, p.PreviousConcentration, StepRain[k], InterrillSpacing,
                                p.StripLateralConcentration, NI, 0);
          });
      if (StopFlag) return;
      p.RillInflowConcentration = Erosn.CT[NI];
    }
    qlat = 2.0 * qi / p.SlopeRatio;
    p.DeliveredSedimentRate = p.RillInflowConcentration * qlat * e.Length;
  }

  // 11. Net lateral input of the main path and infiltration per node.
  double infiltrationSum = 0.0;
  for (int i = 1; i <= NN; ++i) {
    const double r = WettedFraction(H1[i], e.RecessionFactor);
    if (Plane1.QL2[i] < -1e-6) {
      const double f = routed ? 1.0 : (p.HasRills > 0 ? NodeProfile.RillFraction[i] : r);
      Plane1.QL2[i] = Plane1.QL2[i] * f;
    } else {
      Plane1.QL2[i] = Plane1.QL2[i] - phi;
    }
    VEL1[i] = VEL2[i];
    NodeInfiltration[i] = (StepRain[k] - Plane1.QL2[i] - phi) * DT;
    if (routed) {
      const double RS = p.RillSpacing;
      Plane1.QL2[i] = (NodeProfile.RillBottomWidth[i] * Plane1.QL2[i] + qlat) / RS;
      NodeInfiltration[i] = (S1 * DT * NodeProfile.InterrillWidth[i] +
                             NodeProfile.RillBottomWidth[i] * NodeInfiltration[i]) /
                            RS;
    }
    // A node that gains water marks the step with the sentinel rate 9999.
    if (NodeInfiltration[i] < 0.0 || StepRain[k] < phi + Plane1.QL2[i]) {
      infiltrationSum += 9999.0;
    } else {
      infiltrationSum += 3600000.0 * NodeInfiltration[i] / DT;
    }
  }
  // 12. Mean infiltration rate of the step [mm/h].
  StepInfiltration[k] = infiltrationSum / NN;
  InterrillPass = 0;

  // 13. Wet check: is there water on the main path or coming onto it?
  double Hs = 0.0;
  double Qs = 0.0;
  for (int i = 1; i <= NN; ++i) {
    if (H1[i] > 0.0) {
      Hs += H1[i];
    } else if (Plane1.QL2[i] <= 1e-8) {
      Plane1.QL2[i] = 0.0;
    } else {
      Qs += Plane1.QL2[i];
      if (Erosn.CT[i] > 0.3) Erosn.CT[i] = 0.3;
    }
  }
  Hs += H2[1];

  // 14. Next rain interval once the step reaches its breakpoint.
  if (StepTime[k] >= T(j) - 0.0001) j = j + 1;

  // 15. Route the main path.
  if (Hs > 0.0 || Qs > 0.0) {
    Guarded(
        [&] { return "Implicit(" + FormatInteger(NN) + "," + FormatInteger(e.ElementNo) + ")"; },
        1015, msg::simulationterminatedmessage, [&] { Implicit(NN); });
    if (StopFlag) return;
  }

  // 16. Areas handed to the sediment computation.
  for (int i = 1; i <= NN; ++i) {
    NodeProfile.RillFraction[i] =
        p.CurrentRillDepth > 0.0 ? e.RillCount * FlowWidth[i] / e.Width : 0.0;
    if (!(H2[i] > 0.0)) H2[i] = VEL2[i] = Chan.a2[i] = 0.0;
    AR1[i] = Chan.a1[i];
    AR2[i] = Chan.a2[i];
  }

  // 17. Outlet discharge [m^3/s].
  OutletDischarge[k] = AR2[NN] * VEL2[NN] * e.RillCount;

  // 18. Sediment.
  if (header.SedimentLevel >= 1) {
    const bool sheetBeside = p.HasRills == 1 && !routed;  // interrill sheet estimated per node
    // Unit discharge x [m^2/s] of the interrill sheet beside node i, updating FlowDepthCm.
    const auto interrillSheet = [&](int i) {
      if (Plane1.QL2[i] > 0.0) {
        const double x = p.InterrillDistance * Plane1.QL2[i] * 10.0;
        NodeProfile.FlowDepthCm[i] = Power(x / Alpha / InterrillAlphaRatio, 1.0 / m) * 100.0;
        return x;
      }
      if (AR2[i] > 0.0) {
        NodeProfile.FlowDepthCm[i] = NodeProfile.FlowDepthCm[i] + 0.5 * Plane1.QL2[i] * DT;
        if (NodeProfile.FlowDepthCm[i] > 0.0) {
          return Power(NodeProfile.FlowDepthCm[i] / 100.0, m) * InterrillAlphaRatio * Alpha;
        }
      }
      NodeProfile.FlowDepthCm[i] = 0.0;
      return 0.0;
    };
    for (int i = 1; i <= NN; ++i) {
      double v = VEL2[1];
      if (i == NN) {
        v = (VEL2[NN - 1] + VEL2[NN]) / 2.0;
      } else if (i > 1) {
        v = (2.0 * VEL2[i] + VEL2[i - 1] + VEL2[i + 1]) / 4.0;
      }
      if (p.HasRills <= 0) {
        NodeProfile.FlowDepthCm[i] = 100.0 * H2[i];
        if (NodeProfile.FlowDepthCm[i] > 0.0001) {
          NodeProfile.UnitDischargeCgs[i] = v * H2[i] * 10000.0;
          Erosn.spow[i] = SheetStreamPower(header.ErosionOption, e.RillSlope, v,
                                           NodeProfile.UnitDischargeCgs[i], H2[i]);
        } else {
          Erosn.spow[i] = 0.0;
        }
      } else {
        FlowWidth[i] = NodeProfile.TopWidth2[i];
        if (sheetBeside)
          NodeProfile.UnitDischargeCgs[i] = 10000.0 * std::max(interrillSheet(i), 0.0);
        Erosn.spow[i] = e.RillSlope * NodeProfile.NodeSpeed[i] * 100.0;
        NodeProfile.RillFlowDepth[i] = H2[i];
      }
    }
    // Lateral input into the rills [m^2/s].
    double qL = 0.0;
    if (sheetBeside) {
      if (Plane1.QL2[NN] > 0.0) {
        qL = 2.0 * (p.InterrillDistance * Plane1.QL2[NN] * 10.0) / p.SlopeRatio;
      } else if (AR2[NN] > 0.0) {
        qL = NodeProfile.FlowDepthCm[NN] > 0.0
                 ? 2.0 *
                       (Power(NodeProfile.FlowDepthCm[NN] / 100.0, m) * InterrillAlphaRatio *
                        Alpha) /
                       p.SlopeRatio
                 : 2.0 * Plane1.QL2[NN];
      }
      Vi = 0.0;
    } else if (routed) {
      qL = qlat;
    }
    Guarded(
        [&] {
          return "SedimentComputation(" + FormatInteger(e.ElementNo) + "," + TraceNumber(qL) + "," +
                 TraceNumber(DX) + "," + "ar2[]," + "ar1[]," +
                 TraceNumber(p.RillInflowConcentration) + "," + FormatInteger(NN) + "," +
                 FormatInteger(p.HasRills);
        },
        1017, msg::applicationterminated,
        [&] {
          SedimentComputation(AR2, AR1, p.PreviousConcentration, qL, DX, p.RillInflowConcentration,
                              NN, p.HasRills);
        });
    if (StopFlag) return;
    StepTable[k].Concentration = Erosn.CT[NN];
    const double sedimentDischarge = (StepTable[k - 1].Concentration * OutletDischarge[k - 1] +
                                      StepTable[k].Concentration * OutletDischarge[k]) /
                                     2.0;
    if (p.HasRills <= 0) p.DeliveredSedimentRate = sedimentDischarge;
    SedimentYield += e.SpecificGravity * sedimentDischarge * 1000.0 * DT;
    p.SedimentInVolume += p.SedimentInflowRate * DT;
    p.LateralInput = qL;
  }

  // 19. Water balance [m^3].
  p.RainVolume += e.Length * StepRain[k] * e.Width * DT;
  p.RunOnVolume += (AR2[1] * VEL2[1] + AR1[1] * VEL1[1]) / 2.0 * DT * e.RillCount;
  const double outflow = (OutletDischarge[k] + OutletDischarge[k - 1]) / 2.0 * DT;
  p.OutletVolume += outflow;
  p.InflowVolume = p.RunOnVolume + p.RainVolume;
  p.OutflowVolume += outflow;
  double I = (NodeInfiltration[1] + NodeInfiltration[NN]) / 2.0;
  double As = (AR2[1] + AR2[NN]) / 2.0;
  for (int i = 2; i <= NN - 1; ++i) {
    I += NodeInfiltration[i];
    As += AR2[i];
  }
  p.StoredVolume = (As * DX + Vi) * e.RillCount + e.Width * p.StoredDepth * e.Length;
  const double infiltrated = I * DX * e.Width + e.Width * delta * e.Length;
  p.CumulativeInfiltrationVolume += infiltrated;
  p.OutflowVolume += infiltrated;

  // 20. Rill width adjustment where the bed has changed by more than 5 % of the rill area,
  // and everywhere at the end of the event.
  if (header.SedimentLevel >= 1 && e.InputRillWidth > 0.0001) {
    for (int i = 1; i <= NN; ++i) {
      smda[i] += Erosn.DZ[i];
      if (std::abs(smda[i]) > 0.05 * RillArea[i] || StepTime[k] >= header.SimulationTime - 0.1) {
        Guarded(
            [&] {
              return "RillWidth(" + FormatInteger(e.ElementNo) + "," + FormatInteger(i) + "," +
                     "smda[]";
            },
            1021, msg::applicationterminated, [&] { RillWidth(i, smda); });
        if (StopFlag) return;
        const double b = NodeProfile.RillBottomWidth[i];
        const double d = NodeProfile.RillDepthNode[i];
        RillArea[i] = (e.RillSideSlope * d + b) * d;
        // Water above the full rill spills over the interrill strips beside it.
        const bool spills = AR2[i] > RillArea[i];
        const double bottom = spills ? 2.0 * d * e.RillSideSlope + b : b;
        const double side = spills ? 1.0 / e.InterrillSlope : e.RillSideSlope;
        const double area = spills ? AR2[i] - RillArea[i] : AR2[i];
        double depth = 0.0;
        Guarded(
            [&] {
              return "TrapezoidDepth(" + TraceNumbers({bottom, side, area});
            },
            1024, msg::simulationterminatedmessage,
            [&] {
              // A rill filled up (kept filled) is a flat node: the routing sees the sheet on
              // the interrill width there, and the depth must hold the same area.
              depth = d <= FlatRillDepth ? AR2[i] / NodeProfile.InterrillWidth[i]
                                         : TrapezoidDepth(bottom, side, area);
            });
        if (StopFlag) return;
        H2[i] = spills && d > FlatRillDepth ? d + depth : depth;
        smda[i] = 0.0;
      }
    }
  }

  // 21. Bed volumes of the step [m^3 of soil].
  const bool sheetPath = routed || p.HasRills <= 0;
  if (sheetPath) {
    const int nodes = routed ? NI : NN;
    const double spacing = routed ? InterrillSpacing : DX;
    double sum = 0.0;
    for (int i = 2; i <= nodes; ++i) sum += Erosn.DINET[i];
    p.SheetBedVolume = (1.0 - e.Porosity) * sum * spacing * e.RillCount;
    p.DeliveredSedimentVolume += p.DeliveredSedimentRate * DT * std::max(e.RillCount, 1.0);
  } else {
    p.DeliveredSedimentVolume += CINT * p.LateralInput * e.Length * e.RillCount * DT;
    p.SheetBedVolume = -p.DeliveredSedimentVolume;
    Erosn.STORI = 0.0;
  }
  p.RillBedVolume = 0.0;
  if (e.InputRillWidth > 0.0001) {
    if (routed) {
      p.SheetBedVolume = 2.0 * p.SheetBedVolume * e.Length / p.SlopeRatio;
      Erosn.STORI = 2.0 * Erosn.STORI * e.Length / p.SlopeRatio * e.RillCount;
    }
    double sum = 0.0;
    for (int i = 2; i <= NN; ++i) sum += Erosn.DRLNET[i];
    p.RillBedVolume = (1.0 - e.Porosity) * e.RillCount * DX * sum;
    Erosn.STORR = e.RillCount * Erosn.STORR;
  }

  // 22. Balance error of the step [%].
  p.BalanceError =
      std::abs(p.InflowVolume) > 1e-8
          ? 100.0 * (p.InflowVolume - p.OutflowVolume - p.StoredVolume) / p.InflowVolume
          : 0.0;

  // 23. Viscosity of the sediment-laden water.
  p.PreviousConcentration = StepTable[k].Concentration;
  const double c = p.PreviousConcentration;
  const double nu0 = WaterViscosityAt(header.AirTemperature);
  WaterViscosity = c > 1e-8 ? SedimentLadenViscosity(nu0, c) : nu0;

  // 24. Next step.
  StepIndex = k + 1;
  StepTime[k + 1] = StepTime[k] + header.TimeStep;
  for (int i = 1; i <= NN; ++i) {
    Chan.a1[i] = Chan.a2[i];
    H1[i] = H2[i];
  }
}

void TSimulationOrvante2007::Unify(int, int Start, int LastStep, int Count) {
  const double timeStep = Catchment.TCatchmentRec.TimeStep;
  UnifiedDischarge[Start] = OutletDischarge[1];
  UnifiedConcentration[Start] = StepTable[1].Concentration;
  double t = 0.0;
  int j = 1;
  for (int n = Start + 1; n <= Start + Count - 1; ++n) {
    t = t + timeStep;
    while (StepTime[j] < t) j = j + 1;
    if (std::abs(StepTime[j] - t) <= 1e-5) {
      UnifiedDischarge[n] = OutletDischarge[j];
      UnifiedConcentration[n] = StepTable[j].Concentration;
    } else {
      const double f = (t - StepTime[j - 1]) / (StepTime[j] - StepTime[j - 1]);
      UnifiedDischarge[n] =
          OutletDischarge[j - 1] + f * (OutletDischarge[j] - OutletDischarge[j - 1]);
      UnifiedConcentration[n] = StepTable[j - 1].Concentration +
                                f * (StepTable[j].Concentration - StepTable[j - 1].Concentration);
    }
  }
  UnifiedDischarge[Start + Count] = OutletDischarge[LastStep];
  UnifiedConcentration[Start + Count] = StepTable[LastStep].Concentration;
}

}  // namespace orvante
