// Fixed-size arrays with a declared index range [Lo, Hi], as the model's state is declared
// (elements 0..300, nodes 0..200, steps 0..80,000, gauges 0..1). Every access checks the
// index and raises ERangeError outside the range: one comparison per access, kept in every
// build, so that no model procedure can read or write outside its arrays.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <string>

#include "base/errors.h"

namespace orvante {

[[noreturn]] void ThrowIndexError(long long index, long long lo, long long hi);

template <class T, long long Lo, long long Hi>
class TCheckedArray {
  static_assert(Hi >= Lo, "empty index range");

 public:
  static constexpr long long Low = Lo;
  static constexpr long long High = Hi;
  static constexpr std::size_t Count = static_cast<std::size_t>(Hi - Lo + 1);

  template <std::integral I>
  T& operator[](I index) {
    return items_[Offset(static_cast<long long>(index))];
  }
  template <std::integral I>
  const T& operator[](I index) const {
    return items_[Offset(static_cast<long long>(index))];
  }

  // Sets every entry to value.
  void Fill(const T& value) { items_.fill(value); }
  // Sets the entries first..last (inclusive, both checked) to value.
  void Fill(long long first, long long last, const T& value) {
    if (last < first) return;
    std::fill(&items_[Offset(first)], &items_[Offset(last)] + 1, value);
  }

  bool operator==(const TCheckedArray&) const = default;

 private:
  static std::size_t Offset(long long index) {
    if (index < Lo || index > Hi) ThrowIndexError(index, Lo, Hi);
    return static_cast<std::size_t>(index - Lo);
  }

  std::array<T, Count> items_{};
};

// Two-dimensional table: table[i][j] checks both indexes.
template <class T, long long Lo1, long long Hi1, long long Lo2, long long Hi2>
using TCheckedTable = TCheckedArray<TCheckedArray<T, Lo2, Hi2>, Lo1, Hi1>;

// The index limits of the model.
inline constexpr int MaxElementIndex = 300;  // elements 0..300
inline constexpr int MaxNodeIndex = 200;     // nodes 0..200 (numbered from 1)
inline constexpr int MaxStepIndex = 80000;   // time steps and rainfall rows 0..80,000
inline constexpr int MaxGaugeIndex = 1;      // gauges 0..1, only gauge 1 is filled

template <class T>
using TElementArray = TCheckedArray<T, 0, MaxElementIndex>;
template <class T>
using TNodeArray = TCheckedArray<T, 0, MaxNodeIndex>;
template <class T>
using TStepArray = TCheckedArray<T, 0, MaxStepIndex>;
// A series per gauge: [gauge 0..1][row 0..80,000].
using TGaugeSeries = TCheckedTable<double, 0, MaxGaugeIndex, 0, MaxStepIndex>;

}  // namespace orvante
