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
#include "base/units.h"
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
      ecSettlingVelocity,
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
    // A film at or below the dry depth carries nothing: its velocity q / h would be of the
    // order of the discharge left from a wetter step divided by the film's depth.
    const bool dry = NodeProfile.FlowDepthCm[j] <= units::CentimetresPerMetre * DryNodeDepth;
    if (q > 0.0 && !dry) {
      const double h = 100.0 * NodeProfile.FlowDepthCm[j];
      const double d = element.D50 * units::CentimetresPerMicrometre;  // [cm]
      double omegaC = 0.0;  // critical effective stream power
      if (h > 0.0) {
        const double v = q / h;
        const double reStar = GrainReynoldsNumber(d, h, element.InterrillSlope, WaterViscosity);
        double thetaC = 0.0;
        if (!Guarded([&] { return "CriticalTractiveForce(" + FormatGeneral(reStar); },
                     ecCriticalTractiveForce, [&] { thetaC = CriticalTractiveForce(reStar); })) {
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

// Splash input Erosn.SEDIN[1..N] [m^3 of sediment per m^2 per s] of flow kind Kind: sheet
// flow takes the interrill splash, rills the splash of the rill bottom and, beside an
// unrouted interrill strip, the concentration CINT delivered by the interrill sheet (the last
// node's value stays). Returns early when the run has stopped.
void TSimulationOrvante2007::SplashDetachment(int N, int Kind, double Conc) {
  const TSplashRain rain = StepSplashRain();
  for (int j = 1; j <= N; ++j) {
    Erosn.SEDIN[j] = 0.0;
    if (Kind == 1) Erosn.SEDIN[j] = RillBottomSplash(rain, j);
    const double S = InterrillSplash(rain, j);
    if (Kind < 1) {
      Erosn.SEDIN[j] = Erosn.SEDIN[j] + S;
      continue;
    }
    if (InterrillRouting > 0) continue;  // the routed interrill strip computes its own sediment
    if (!InterrillDelivery(j, S, Conc)) return;
  }
}

// The rain of the step as splash sees it. RainInterval advances to the interval the step ends
// in (it is set back to 1 in an element's first two steps); I [mm/s] is the interval's
// intensity, Id [mm/s] its leaf-drip share, KEr and KEd [J/m^2/mm] their energies.
TSplashRain TSimulationOrvante2007::StepSplashRain() {
  const int gauge = CurrentElement.RainGauge;
  if (StepIndex <= 2) RainInterval = 1;
  if (StepTime[StepIndex] > Event.RainTime[gauge][RainInterval + 1])
    RainInterval = RainInterval + 1;
  const TIntervalRecord& interval = IntervalTable[RainInterval];
  TSplashRain rain;
  rain.I = interval.IntervalIntensity / units::SecondsPerHour;
  rain.Id = interval.IntervalRain > 0.0 ? rain.I * interval.LeafDrip / interval.IntervalRain : 0.0;
  rain.KEr = EnergyTable[RainInterval].ThroughfallEnergy;
  rain.KEd = EnergyTable[RainInterval].LeafDripEnergy;
  return rain;
}

// [m^3 of sediment per m^2 per s] Splash of the rill bottom of node j: the drops' energy
// through the rill's flow depth (RillFlowDepth [m]), the base erodibility [g/J] and the rill
// fraction twice.
double TSimulationOrvante2007::RillBottomSplash(const TSplashRain& rain, int j) const {
  const TElement& element = CurrentElement;
  const double rillFraction = NodeProfile.RillFraction[j];
  const double hr = units::MillimetresPerMetre * NodeProfile.RillFlowDepth[j];  // [mm]
  const double f = SplashAttenuation(element.DetachmentExponent, hr);
  const double Dr = rain.I * rain.KEr * f * rillFraction * element.Erodibility;  // [g/m^2/s]
  const double Dd = rain.Id * rain.KEd * f * rillFraction * element.Erodibility;
  return (Dd + Dr) * rillFraction / element.SpecificGravity * units::CubicMetresPerCubicCentimetre;
}

// [m^3 of sediment per m^2 per s] Splash of the interrill area beside node j: the drops'
// energy through the interrill flow depth (FlowDepthCm [cm]) on the area outside the rill,
// with the time-dependent erodibility ERODEFF [g/J].
double TSimulationOrvante2007::InterrillSplash(const TSplashRain& rain, int j) const {
  const TElement& element = CurrentElement;
  const double rillFraction = NodeProfile.RillFraction[j];
  const double hi = units::MillimetresPerCentimetre * NodeProfile.FlowDepthCm[j];  // [mm]
  const double f = SplashAttenuation(element.DetachmentExponent, hi);
  const double Dr = rain.I * rain.KEr * f * (1.0 - rillFraction) * ERODEFF;  // [g/m^2/s]
  const double Dd = rain.Id * rain.KEd * f * (1.0 - rillFraction) * ERODEFF;
  return (Dd + Dr) * units::CubicMetresPerCubicCentimetre / element.SpecificGravity;
}

// Stream power of the interrill sheet beside node j from its unit discharge
// UnitDischargeCgs [cm^2/s] and depth FlowDepthCm [cm]: the unit stream power (ErosionOption 0)
// or the effective stream power; 0 without flow depth.
double TSimulationOrvante2007::InterrillStreamPower(int j) const {
  const double q = NodeProfile.UnitDischargeCgs[j];  // [cm^2/s]
  const double h = NodeProfile.FlowDepthCm[j];       // [cm]
  if (!(h > 0.0)) return 0.0;
  const double slope = CurrentElement.InterrillSlope;
  if (Catchment.TCatchmentRec.ErosionOption >= 1) {
    return EffectiveStreamPower(q * units::GravityCgs * slope, h);
  }
  return slope * (q / h) * 100.0;
}

// CINT [m^3/m^3], the concentration of the interrill sediment delivered into the rill at node
// j: the splash-limited concentration C0 = S / VSET of the splash S [m^3/m^2/s], relaxed
// toward the equilibrium of settling and lateral inflow QL2[j] [m/s] where water comes in,
// with the sheet's transport capacity (code 1020) and the detachment efficiency (code 1026).
// False when the run has stopped.
bool TSimulationOrvante2007::InterrillDelivery(int j, double S, double Conc) {
  const TElement& element = CurrentElement;
  const double omega = InterrillStreamPower(j);
  double Cm = 0.0;
  const bool capacityDone = Guarded(
      [&] {
        return "TransportCapacity(0,spro[],rillh2[]," + FormatInteger(element.ElementNo) + "," +
               FormatInteger(j) + "," + FormatInteger(j) + ",cmu[])";
      },
      ecTransportCapacity, [&] { Cm = NodeTransportCapacity(0, omega, Conc, j); });
  if (!capacityDone || StopFlag) return false;

  const double C0 = S / VSET;
  CINT = C0;
  const double lateral = Plane1.QL2[j];
  if (!(lateral > 0.0)) return true;
  const double qp = lateral * std::sin(std::atan(element.InterrillSlope / element.RillSlope));
  const double X = Cm != 0.0 ? (Cm - C0) / Cm : Cm - C0;
  double beta = 0.0;
  if (!Guarded(
          [&] {
            return "ErosionCoefficientBeta(" + FormatGeneral(X) + "," +
                   FormatGeneral(element.Cohesion);
          },
          ecErosionCoefficientBeta, [&] { beta = ErosionCoefficientBeta(X, COHEFF); })) {
    return false;
  }
  const double a = beta * VSET;
  const double Ceq = (a * Cm + qp * C0) / (a + qp);
  CINT = Ceq + (C0 - Ceq) * std::exp(-2.0 * (a + qp) / qp);
  return true;
}

}  // namespace orvante
