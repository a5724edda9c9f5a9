// The range error of the checked arrays.
#include "base/checked_array.h"

namespace orvante {

void ThrowIndexError(long long index, long long lo, long long hi) {
  throw ERangeError("Range check error: index " + std::to_string(index) + " outside " +
                    std::to_string(lo) + ".." + std::to_string(hi));
}

}  // namespace orvante
