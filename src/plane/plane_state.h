// State records of the plane procedures.
#pragma once

#include "base/checked_array.h"
#include "plane/infiltration_state.h"
#include "plane/interval_tables.h"

namespace orvante {

// Net lateral input of the main flow path.
struct TPlaneLateral {
  TNodeArray<double> QL2;  // [m/s] rainfall excess per node at the new time level
};

}  // namespace orvante
