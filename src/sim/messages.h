// The message catalogue of the simulation: every text the model writes to the log.
// Texts with %s, %d or %5.3f are patterns for FormatMessage. "\n" and "\t" inside a text are
// written as they are (a line feed, a tab) within the one log line that carries the text.
#pragma once

#include <cstdio>
#include <string>

namespace orvante::orvante2007messages {

inline constexpr const char* simulationterminatedmessage = "Simulation has been terminated.";
inline constexpr const char* applicationterminated =
    "Application terminated\n----------------------";
inline constexpr const char* generalerrormessage =
    "Error in OrvANTE. \nSee 'Orvante.log' for diagnostics";
inline constexpr const char* orvanteerrormessage = "ERROR in \"%s\" procedure";
inline constexpr const char* invalidtimeunitsmessage =
    "ERROR: Simulation time units are out of range";
inline constexpr const char* zeroalphapowermessage =
    "ERROR: Zero alpha or power in \"%s\" procedure";
inline constexpr const char* invaliditerationsmessage =
    "ERROR: Greater than 20 iters on upper boundary plane";
inline constexpr const char* invalidimplctiterationerrormessage =
    "ERROR: No convergence after %d iteration steps";
inline constexpr const char* invalidareaordeptherrormessage =
    "ERROR: Area or depth on element %d at X(%d) is calculated to exceed maximum allowed";
inline constexpr const char* invaliderrorcodeerrormessage =
    "ERROR: In 'Iteration' procedure, error code IER=%d is too large";
inline constexpr const char* nopositiverooterrormessage =
    "ERROR: No positive root at element No=%d";
inline constexpr const char* negativedeptherrormessage =
    "ERROR: Negative or zero depth with deposition in 'SedimentComputation' procedures";
inline constexpr const char* excessrillfillerrormessage =
    "ERROR: Excess rill fill in 'RillWidth' procedure. Check erosion parameters";
inline constexpr const char* bisectionerrormessage =
    "ERROR: more than 40 iterations in 'Bisection' procedure as called from 'Iteration' one";
inline constexpr const char* invalidelementsordermessage =
    "ERROR: Wrong order of elements. Element %d providing runoff contribution\n\t for current "
    "element %d has not been processed yet";
inline constexpr const char* defaultslopewarning =
    "WARNING: Element %d: Interrill slope toward \t       rills must be greater than slope along "
    "rills.\n\t       Default used: Interrill slope = 1.4*rill slope=%5.3f";
inline constexpr const char* raingageassignmentwarning =
    "WARNING: a raingage for element %d was not assigned in the input file.\n the raingage "
    "assOciated with the element has been assigned to raingage 1";
inline constexpr const char* invalidshapewarning =
    "WARNING: Bad value of plant shape factor. 1 assumed";
inline constexpr const char* contributingelementsmessage =
    "WARNING: Element %d has a plane and channel(s) at upper end";
// The warning of a run that keeps filled rills: once per element, at the first filled node.
inline constexpr const char* filledrillwarning =
    "WARNING: Element %d: deposition filled the rill at node %d at %.2f min; the rill stays "
    "filled (depth 0) and the run goes on";

}  // namespace orvante::orvante2007messages

namespace orvante {

// Fills a catalogue pattern (printf conversions %s, %d, %5.3f) with its values. Numbers use
// a point as decimal separator: the program never changes the C locale from "C".
template <class... Args>
std::string FormatMessage(const char* pattern, Args... args) {
  const int size = std::snprintf(nullptr, 0, pattern, args...);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, args...);
  return text;
}

}  // namespace orvante
