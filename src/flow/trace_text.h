// Numbers in the error traces of the flow solvers: the general form with up to 15
// significant digits, joined with ",". The failure being traced may itself have produced an
// infinite or undefined value; such a value is written as a word ("overflow", "-overflow",
// "invalid") so that the log never holds NaN or infinity and the trace is still written.
#pragma once

#include <initializer_list>
#include <string>

namespace orvante {

std::string TraceNumber(double x);

// The numbers in order, separated by ",".
std::string TraceNumbers(std::initializer_list<double> numbers);

}  // namespace orvante
