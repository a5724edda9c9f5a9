// Arrays with a declared index range, as the model's state is declared: fixed ranges for what
// the model bounds itself (nodes 0..200, gauges 0..1), and ranges set once per run for what
// grows with the run (time steps, rainfall rows, the element rows of a catchment, the computed
// elements, the hydrograph store). Every access checks the index and raises
// ERangeError outside the range: one comparison per access, kept in every build, so that no
// model procedure can read or write outside its arrays.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <string>
#include <vector>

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

// An array with the index range Lo..High(), where High() is set by the run that owns it (from
// its step count, rainfall rows or element count) before the run starts computing; it grows
// only by an explicit Resize, never by an access. A default array is empty (High() = Lo - 1).
template <class T, long long Lo>
class TRunArray {
 public:
  static constexpr long long Low = Lo;

  TRunArray() = default;
  explicit TRunArray(long long high) { Resize(high); }

  // Sets the range to Lo..high: entries inside both ranges keep their values, new entries
  // are value-initialised (0 for numbers). Raises std::bad_alloc when memory runs out.
  void Resize(long long high) {
    items_.resize(high < Lo ? 0 : static_cast<std::size_t>(high - Lo + 1));
  }
  long long High() const { return Lo + static_cast<long long>(items_.size()) - 1; }

  template <std::integral I>
  T& operator[](I index) {
    return items_[Offset(static_cast<long long>(index))];
  }
  template <std::integral I>
  const T& operator[](I index) const {
    return items_[Offset(static_cast<long long>(index))];
  }

  // Sets every entry to value.
  void Fill(const T& value) { std::fill(items_.begin(), items_.end(), value); }
  // Sets the entries first..last (inclusive, both checked) to value.
  void Fill(long long first, long long last, const T& value) {
    if (last < first) return;
    std::fill(&items_[Offset(first)], &items_[Offset(last)] + 1, value);
  }

  bool operator==(const TRunArray&) const = default;

 private:
  std::size_t Offset(long long index) const {
    if (index < Lo || index > High()) ThrowIndexError(index, Lo, High());
    return static_cast<std::size_t>(index - Lo);
  }

  std::vector<T> items_;
};

// Two-dimensional table: table[i][j] checks both indexes.
template <class T, long long Lo1, long long Hi1, long long Lo2, long long Hi2>
using TCheckedTable = TCheckedArray<TCheckedArray<T, Lo2, Hi2>, Lo1, Hi1>;

// The fixed index limits of the model; a catchment holds any number of elements, and
// DefaultElementRows rows before its reader sizes it.
inline constexpr int DefaultElementRows = 301;
inline constexpr int MaxNodeIndex = 200;  // nodes 0..200 (numbered from 1)
inline constexpr int MaxGaugeIndex = 1;   // gauges 0..1, only gauge 1 is filled

template <class T>
using TNodeArray = TCheckedArray<T, 0, MaxNodeIndex>;
// A series over the time steps of a run, steps 0..High() as the run sizes it.
template <class T>
using TStepArray = TRunArray<T, 0>;
// A series per gauge: [gauge 0..1][row 0..High()], rows as the event or the run sizes them.
using TGaugeSeries = TCheckedArray<TRunArray<double, 0>, 0, MaxGaugeIndex>;

}  // namespace orvante
