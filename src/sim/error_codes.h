// The codes with which a run reports its errors and warnings to ErrorHook, and the one table
// that ties each code to the procedure that raises it and to what the log says.
//
// Families: 1xxx an error caught inside a guarded procedure (an exception, or an arithmetic
// error it left behind): the log names the procedure ("ERROR in "<procedure>" procedure")
// and then gives the error's own text; 3001 the same for an error that escaped every guarded
// procedure; 3003 and 4xxx an error the model detects itself, logged with its catalogue
// text; 9xxx a warning, logged with its text, after which the run goes on. TErrorCode
// converts to the int that ErrorHook receives.
#pragma once

#include <array>

#include "sim/messages.h"

namespace orvante {

enum TErrorCode : int {
  // Caught in a guarded procedure.
  ecInitialiseData = 1001,
  ecConvertUnits = 1002,
  ecWriteHydrograph = 1003,
  ecPlane = 1004,
  ecChannel = 1005,
  ecInterception = 1007,
  ecContribution = 1008,
  ecWriteVegetation = 1009,
  ecKineticEnergy = 1010,
  ecPerimeter = 1011,
  ecUnify = 1012,
  ecPlaneInfiltration = 1013,
  ecImplicit = 1015,
  ecIterate = 1016,
  ecSedimentComputation = 1017,
  ecSplashDetachment = 1018,
  ecTransportCapacity = 1020,
  ecRillWidth = 1021,
  ecChannelInfiltration = 1022,
  ecObjective = 1023,
  ecTrapezoidDepth = 1024,
  ecSettlingVelocity = 1025,
  ecErosionCoefficientBeta = 1026,
  ecCriticalTractiveForce = 1027,
  ecHydrographStore = 1028,
  // Caught by the run as a whole: an error that escaped every guarded procedure.
  ecRunSimulation = 3001,
  // Detected by the model.
  ecTimeUnits = 3003,
  ecZeroAlphaOrPower = 4004,
  ecUpperBoundaryIterations = 4005,
  ecNoConvergence = 4011,
  ecAreaOrDepthTooLarge = 4012,
  ecInvalidIterationCode = 4013,
  ecNoPositiveRoot = 4014,
  ecNegativeDepth = 4016,
  ecExcessRillFill = 4017,
  ecBisectionLimit = 4018,
  ecElementOrder = 4020,
  // Warnings.
  ecDefaultInterrillSlope = 9001,
  ecRainGaugeAssigned = 9002,
  ecPlantShape = 9003,
  ecUpperPlaneAndChannels = 9004,
  ecFilledRillKept = 9005,
};

struct TErrorCodeEntry {
  TErrorCode Code;
  const char* Procedure;  // the procedure that raises it
  const char* Message;    // the log's catalogue text (a pattern where it takes values)
};

namespace errorcodes_detail {
namespace msg = orvante2007messages;
inline constexpr const char* caught = msg::orvanteerrormessage;
}  // namespace errorcodes_detail

inline constexpr std::array<TErrorCodeEntry, 42> ErrorCodeTable{{
    {ecInitialiseData, "InitialiseData", errorcodes_detail::caught},
    {ecConvertUnits, "ConvertUnits", errorcodes_detail::caught},
    {ecWriteHydrograph, "WriteHydrograph", errorcodes_detail::caught},
    {ecPlane, "Plane", errorcodes_detail::caught},
    {ecChannel, "Channel", errorcodes_detail::caught},
    {ecInterception, "Interception", errorcodes_detail::caught},
    {ecContribution, "Contribution", errorcodes_detail::caught},
    {ecWriteVegetation, "WriteVegetation", errorcodes_detail::caught},
    {ecKineticEnergy, "KineticEnergy", errorcodes_detail::caught},
    {ecPerimeter, "Perimeter", errorcodes_detail::caught},
    {ecUnify, "Unify", errorcodes_detail::caught},
    {ecPlaneInfiltration, "PlaneInfiltration", errorcodes_detail::caught},
    {ecImplicit, "Implicit", errorcodes_detail::caught},
    {ecIterate, "Iterate or Bisection", errorcodes_detail::caught},
    {ecSedimentComputation, "SedimentComputation", errorcodes_detail::caught},
    {ecSplashDetachment, "SplashDetachment", errorcodes_detail::caught},
    {ecTransportCapacity, "TransportCapacity", errorcodes_detail::caught},
    {ecRillWidth, "RillWidth", errorcodes_detail::caught},
    {ecChannelInfiltration, "ChannelInfiltration", errorcodes_detail::caught},
    {ecObjective, "the root finder's objective", errorcodes_detail::caught},
    {ecTrapezoidDepth, "TrapezoidDepth", errorcodes_detail::caught},
    {ecSettlingVelocity, "SettlingVelocity", errorcodes_detail::caught},
    {ecErosionCoefficientBeta, "ErosionCoefficientBeta", errorcodes_detail::caught},
    {ecCriticalTractiveForce, "CriticalTractiveForce", errorcodes_detail::caught},
    {ecHydrographStore, "HydrographStore", errorcodes_detail::caught},
    {ecRunSimulation, "RunSimulation", errorcodes_detail::caught},
    {ecTimeUnits, "ConvertUnits", errorcodes_detail::msg::invalidtimeunitsmessage},
    {ecZeroAlphaOrPower, "PlaneSetUp", errorcodes_detail::msg::zeroalphapowermessage},
    {ecUpperBoundaryIterations, "PlaneTimeStep", errorcodes_detail::msg::invaliditerationsmessage},
    {ecNoConvergence, "ImplicitPlane, ImplicitChannel",
     errorcodes_detail::msg::invalidimplctiterationerrormessage},
    {ecAreaOrDepthTooLarge, "ImplicitPlane, ImplicitChannel",
     errorcodes_detail::msg::invalidareaordeptherrormessage},
    {ecInvalidIterationCode, "ImplicitPlane, ImplicitChannel",
     errorcodes_detail::msg::invaliderrorcodeerrormessage},
    {ecNoPositiveRoot, "ImplicitChannel",
     errorcodes_detail::msg::invalidimplctiterationerrormessage},
    {ecNegativeDepth, "SedimentComputation", errorcodes_detail::msg::negativedeptherrormessage},
    {ecExcessRillFill, "RillWidth", errorcodes_detail::msg::excessrillfillerrormessage},
    {ecBisectionLimit, "Iterate", errorcodes_detail::msg::bisectionerrormessage},
    {ecElementOrder, "PlaneSetUp, Contribution",
     errorcodes_detail::msg::invalidelementsordermessage},
    {ecDefaultInterrillSlope, "PlaneSetUp", errorcodes_detail::msg::defaultslopewarning},
    {ecRainGaugeAssigned, "PlaneSetUp", errorcodes_detail::msg::raingageassignmentwarning},
    {ecPlantShape, "Interception", errorcodes_detail::msg::invalidshapewarning},
    {ecUpperPlaneAndChannels, "Contribution", errorcodes_detail::msg::contributingelementsmessage},
    {ecFilledRillKept, "RillWidth", errorcodes_detail::msg::filledrillwarning},
}};

// The table's entry of code; null for a code the table does not hold.
constexpr const TErrorCodeEntry* FindErrorCode(int code) {
  for (const TErrorCodeEntry& entry : ErrorCodeTable) {
    if (entry.Code == code) return &entry;
  }
  return nullptr;
}

}  // namespace orvante
