// The sediment process rates as procedures of the simulation object: settling velocity at the
// run's air temperature, transport capacity per node with the guarded critical Shields
// parameter, and splash detachment by raindrops and leaf drip with the delivery of interrill
// sediment into the rills.
//
// Units: flow depths in cm (FlowDepthCm) and m (RillFlowDepth), unit discharges in cm^2/s,
// interval intensities in mm/h, energies in J/m^2/mm, erodibilities in g/J, splash input in
// m^3 of sediment per m^2 per s, concentrations in m^3/m^3.
// RainInterval carries over between calls, steps and elements; it is set back to 1 only in
// the first two steps of an element. CINT ends with the value of the last node.
#include <cmath>

#include "base/number_format.h"
#include "base/numeric.h"
#include "erosion/process_rates.h"
#include "sim/simulation.h"

namespace orvante {

namespace {

// Share exp(-b h) of the drops' energy that reaches the soil through water h [mm] deep
// (b [1/mm]); a dry node (h = 0) takes it whole, without calling exp (an infinite b still
// goes through the product, whose invalid operation is reported).
double SplashAttenuation(double b, double h) {
  return h == 0.0 && std::isfinite(b) ? 1.0 : std::exp(-b * h);
}

}  // namespace

double TSimulationOrvante2007::SettlingVelocity(double Conc, double Rhos, double Diameter,
                                                double Nu, double Slope) const {
  return orvante::SettlingVelocity(Conc, Rhos, Diameter, Nu, Slope,
                                   Catchment.TCatchmentRec.AirTemperature);
}

bool TSimulationOrvante2007::SetElementSettlingVelocity(double Conc, double Slope) {
  const TElement& e = CurrentElement;
  Guarded(
      [&] {
        return "SettlingVelocity(" + FormatGeneral(e.SpecificGravity) + "," + FormatGeneral(e.D50) +
               "," + FormatGeneral(WaterViscosity);
      },
      ecSettlingVelocity, orvante2007messages::simulationterminatedmessage,
      [&] { VSET = SettlingVelocity(Conc, e.SpecificGravity, e.D50, WaterViscosity, Slope); });
  return !StopFlag;
}

double TSimulationOrvante2007::NodeTransportCapacity(int Kind, double Spow, double Conc, int j) {
  const TElement& element = CurrentElement;
  double capacity = 0.0;
  if (Kind >= 1 || Catchment.TCatchmentRec.ErosionOption == 0) {
    capacity = StreamPowerCapacity(element.D50, Spow);
  } else {
    const double q = NodeProfile.UnitDischargeCgs[j];  // [cm^2/s]
    if (q > 0.0) {
      const double h = 100.0 * NodeProfile.FlowDepthCm[j];
      const double d = element.D50 * 0.0001;  // [cm]
      double omegaC = 0.0;                    // critical effective stream power
      if (h > 0.0) {
        const double v = q / h;
        const double reStar = GrainReynoldsNumber(d, h, element.InterrillSlope, WaterViscosity);
        double thetaC = 0.0;
        if (!Guarded([&] { return "CriticalTractiveForce(" + FormatGeneral(reStar); },
                     ecCriticalTractiveForce, orvante2007messages::simulationterminatedmessage,
                     [&] { thetaC = CriticalTractiveForce(reStar); })) {
          return 0.0;
        }
        omegaC = CriticalEffectiveStreamPower(thetaC, Conc, element.SpecificGravity, d, v, h);
      }
      capacity =
          EffectiveStreamPowerCapacity(Spow, omegaC, element.D50, element.SpecificGravity, q);
    }
  }
  return capacity > 0.0 ? capacity : 0.0;
}

void TSimulationOrvante2007::TransportCapacity(int Kind, const TNodeArray<double>& Spow,
                                               double Conc, int First, int Last,
                                               TNodeArray<double>& Cmx) {
  if (Kind >= 1 || Catchment.TCatchmentRec.ErosionOption == 0) {
    // The stream-power form: its decay depends on the element's grain size alone.
    const double k = StreamPowerDecay(CurrentElement.D50);
    for (int j = First; j <= Last; ++j) {
      const double capacity = StreamPowerCapacityOfDecay(k, Spow[j]);
      Cmx[j] = capacity > 0.0 ? capacity : 0.0;
    }
    return;
  }
  for (int j = First; j <= Last; ++j) {
    const double capacity = NodeTransportCapacity(Kind, Spow[j], Conc, j);
    if (StopFlag) return;
    Cmx[j] = capacity;
  }
}

void TSimulationOrvante2007::SplashDetachment(int N, int Kind, double Conc) {
  const TElement& element = CurrentElement;
  const int gauge = element.RainGauge;
  if (StepIndex <= 2) RainInterval = 1;
  if (StepTime[StepIndex] > Event.RainTime[gauge][RainInterval + 1])
    RainInterval = RainInterval + 1;

  const TIntervalRecord& interval = IntervalTable[RainInterval];
  const double I = interval.IntervalIntensity / 3600.0;  // [mm/s] rain
  const double Id =                                      // [mm/s] leaf drip
      interval.IntervalRain > 0.0 ? I * interval.LeafDrip / interval.IntervalRain : 0.0;
  const double KEr = EnergyTable[RainInterval].ThroughfallEnergy;  // [J/m^2/mm]
  const double KEd = EnergyTable[RainInterval].LeafDripEnergy;     // [J/m^2/mm]
  const double b = element.DetachmentExponent;                     // [1/mm]
  const double rhos = element.SpecificGravity;                     // [g/cm^3]

  for (int j = 1; j <= N; ++j) {
    const double rillFraction = NodeProfile.RillFraction[j];
    Erosn.SEDIN[j] = 0.0;
    if (Kind == 1) {
      // Splash of the rill bottom, with the base erodibility and the rill fraction twice.
      const double hr = 1000.0 * NodeProfile.RillFlowDepth[j];  // [mm]
      const double f = SplashAttenuation(b, hr);
      const double Dr = I * KEr * f * rillFraction * element.Erodibility;  // [g/m^2/s]
      const double Dd = Id * KEd * f * rillFraction * element.Erodibility;
      Erosn.SEDIN[j] = (Dd + Dr) * rillFraction / rhos * 1e-6;
    }
    // Splash of the interrill area.
    const double hi = 10.0 * NodeProfile.FlowDepthCm[j];  // [mm]
    const double f = SplashAttenuation(b, hi);
    const double Dr = I * KEr * f * (1.0 - rillFraction) * ERODEFF;  // [g/m^2/s]
    const double Dd = Id * KEd * f * (1.0 - rillFraction) * ERODEFF;
    const double S = (Dd + Dr) * 1e-6 / rhos;
    if (Kind < 1) {
      Erosn.SEDIN[j] = Erosn.SEDIN[j] + S;
      continue;
    }
    if (InterrillRouting > 0) continue;  // the routed interrill strip computes its own sediment

    // Transport capacity of the interrill sheet beside node j.
    const double q = NodeProfile.UnitDischargeCgs[j];  // [cm^2/s]
    const double h = NodeProfile.FlowDepthCm[j];       // [cm]
    double omega = 0.0;                                // stream power; 0 without flow depth
    if (h > 0.0) {
      if (Catchment.TCatchmentRec.ErosionOption >= 1) {
        omega = Power(q * 981.0 * element.InterrillSlope, 1.5) / Power(h, 0.667);
      } else {
        omega = element.InterrillSlope * (q / h) * 100.0;
      }
    }
    double Cm = 0.0;
    const bool capacityDone = Guarded(
        [&] {
          return "TransportCapacity(0,spro[],rillh2[]," + FormatInteger(element.ElementNo) + "," +
                 FormatInteger(j) + "," + FormatInteger(j) + ",cmu[])";
        },
        ecTransportCapacity, orvante2007messages::applicationterminated,
        [&] { Cm = NodeTransportCapacity(0, omega, Conc, j); });
    if (!capacityDone || StopFlag) return;

    // Delivery to the rill: splash-limited concentration C0 relaxed toward the equilibrium
    // of settling and lateral inflow.
    const double C0 = S / VSET;
    CINT = C0;
    const double lateral = Plane1.QL2[j];
    if (lateral > 0.0) {
      const double qp = lateral * std::sin(std::atan(element.InterrillSlope / element.RillSlope));
      const double X = Cm != 0.0 ? (Cm - C0) / Cm : Cm - C0;
      double beta = 0.0;
      if (!Guarded(
              [&] {
                return "ErosionCoefficientBeta(" + FormatGeneral(X) + "," +
                       FormatGeneral(element.Cohesion);
              },
              ecErosionCoefficientBeta, orvante2007messages::simulationterminatedmessage,
              [&] { beta = ErosionCoefficientBeta(X, COHEFF); })) {
        return;
      }
      const double a = beta * VSET;
      const double Ceq = (a * Cm + qp * C0) / (a + qp);
      CINT = Ceq + (C0 - Ceq) * std::exp(-2.0 * (a + qp) / qp);
    }
  }
}

}  // namespace orvante
