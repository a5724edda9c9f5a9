// Look-up of elements by their number.
#include "data/catchment.h"

namespace orvante {

int FindElementIndex(const TCatchment& catchment, std::int32_t number) {
  for (int i = 0; i < catchment.StoredElementCount; ++i) {
    if (catchment.Arr_elements[i].InputElementNo == number) return i;
  }
  return -1;
}

}  // namespace orvante
