// The codes with which a run reports its errors and warnings to ErrorHook, and the one table
// that ties each code to the procedure that raises it and to what the log says. A call site
// names only the code (and the values its pattern takes): Guarded(trace, code, body) and
// Report(code, values...) take the texts from the table.
//
// Families: 1xxx an error caught inside a guarded procedure (an exception, or an arithmetic
// error it left behind): the log names the procedure ("ERROR in "<procedure>" procedure")
// and then gives the error's own text; 3001 the same for an error that escaped every guarded
// procedure; 3003 and 4xxx an error the model detects itself, logged with its catalogue
// text (4011, 4012 and 4014 root failures, which end the solver's step without stopping the
// run); 9xxx a warning, logged with its text, after which the run goes on. TErrorCode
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
  // The log line that closes the report of an error that stops the run; null where the run goes
  // on (a warning) or where only the solver's step ends (a root failure).
  const char* Termination = nullptr;
  // The text of the error object that ErrorHook receives; null: the logged text. An error caught
  // in a guarded procedure hands over the caught error itself.
  const char* Notification = nullptr;
  // The text logged in place of Message; null: Message.
  const char* Logged = nullptr;
};

namespace errorcodes_detail {
namespace msg = orvante2007messages;
inline constexpr const char* caught = msg::orvanteerrormessage;
inline constexpr const char* stops = msg::simulationterminatedmessage;
inline constexpr const char* ends = msg::applicationterminated;
inline constexpr const char* general = msg::generalerrormessage;
// The rule under the termination lines of the upper-boundary iterations.
inline constexpr const char* rule = "----------------------";

inline constexpr std::array<TErrorCodeEntry, 42> Table{{
    {ecInitialiseData, "InitialiseData", caught, stops},
    {ecConvertUnits, "ConvertUnits", caught, stops},
    {ecWriteHydrograph, "WriteHydrograph", caught, stops},
    {ecPlane, "Plane", caught, ends},
    {ecChannel, "Channel", caught, ends},
    {ecInterception, "Interception", caught, stops},
    {ecContribution, "Contribution", caught, stops},
    {ecWriteVegetation, "WriteVegetation", caught, stops},
    {ecKineticEnergy, "KineticEnergy", caught, stops},
    {ecPerimeter, "Perimeter", caught, stops},
    {ecUnify, "Unify", caught, stops},
    {ecPlaneInfiltration, "PlaneInfiltration", caught, stops},
    {ecImplicit, "Implicit", caught, stops},
    {ecIterate, "Iterate or Bisection", caught, stops},
    {ecSedimentComputation, "SedimentComputation", caught, ends},
    {ecSplashDetachment, "SplashDetachment", caught, ends},
    {ecTransportCapacity, "TransportCapacity", caught, ends},
    {ecRillWidth, "RillWidth", caught, ends},
    {ecChannelInfiltration, "ChannelInfiltration", caught, stops},
    {ecObjective, "the root finder's objective", caught, stops},
    {ecTrapezoidDepth, "TrapezoidDepth", caught, stops},
    {ecSettlingVelocity, "SettlingVelocity", caught, stops},
    {ecErosionCoefficientBeta, "ErosionCoefficientBeta", caught, stops},
    {ecCriticalTractiveForce, "CriticalTractiveForce", caught, stops},
    {ecHydrographStore, "HydrographStore", caught, ends},
    {ecRunSimulation, "RunSimulation", caught, stops},
    {ecTimeUnits, "ConvertUnits", msg::invalidtimeunitsmessage, ends},
    {ecZeroAlphaOrPower, "PlaneSetUp", msg::zeroalphapowermessage, ends, general},
    {ecUpperBoundaryIterations, "PlaneTimeStep", msg::invaliditerationsmessage, rule,
     msg::invaliditerationsmessage, ends},
    {ecNoConvergence, "ImplicitPlane, ImplicitChannel", msg::invalidimplctiterationerrormessage,
     nullptr, general},
    {ecAreaOrDepthTooLarge, "ImplicitPlane, ImplicitChannel", msg::invalidareaordeptherrormessage,
     nullptr, general},
    {ecInvalidIterationCode, "ImplicitPlane, ImplicitChannel", msg::invaliderrorcodeerrormessage,
     ends},
    {ecNoPositiveRoot, "ImplicitChannel", msg::invalidimplctiterationerrormessage, nullptr,
     general},
    {ecNegativeDepth, "SedimentComputation", msg::negativedeptherrormessage, ends, general},
    {ecExcessRillFill, "RillWidth", msg::excessrillfillerrormessage, ends, general},
    {ecBisectionLimit, "Iterate", msg::bisectionerrormessage, ends, general},
    {ecElementOrder, "PlaneSetUp, Contribution", msg::invalidelementsordermessage, ends, general},
    {ecDefaultInterrillSlope, "PlaneSetUp", msg::defaultslopewarning},
    {ecRainGaugeAssigned, "PlaneSetUp", msg::raingageassignmentwarning},
    {ecPlantShape, "Interception", msg::invalidshapewarning},
    {ecUpperPlaneAndChannels, "Contribution", msg::contributingelementsmessage},
    {ecFilledRillKept, "RillWidth", msg::filledrillwarning},
}};
}  // namespace errorcodes_detail

// Every code with its procedure and its log texts.
inline constexpr const auto& ErrorCodeTable = errorcodes_detail::Table;

// The table's entry of code; null for a code the table does not hold.
constexpr const TErrorCodeEntry* FindErrorCode(int code) {
  for (const TErrorCodeEntry& entry : ErrorCodeTable) {
    if (entry.Code == code) return &entry;
  }
  return nullptr;
}

// The entry of a code of TErrorCode (the table holds every one).
constexpr const TErrorCodeEntry& ErrorEntry(TErrorCode code) {
  return *FindErrorCode(code);
}

}  // namespace orvante
