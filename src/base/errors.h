// The error kinds of the program. A run turns every one of them into log lines and a stop
// through the handler convention; outside a run they reach the caller with their text.
#pragma once

#include <stdexcept>
#include <string>

namespace orvante {

// Base of every error the program raises itself.
class EOrvanteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An array index or an integer conversion outside its declared range.
class ERangeError : public EOrvanteError {
 public:
  using EOrvanteError::EOrvanteError;
};

// Floating-point errors: division by zero, invalid operation, overflow.
class EMathError : public EOrvanteError {
 public:
  using EOrvanteError::EOrvanteError;
};
class EZeroDivide : public EMathError {
 public:
  using EMathError::EMathError;
};
class EInvalidOp : public EMathError {
 public:
  using EMathError::EMathError;
};
class EOverflow : public EMathError {
 public:
  using EMathError::EMathError;
};

// A text that should be a number and is not (readers).
class EConvertError : public EOrvanteError {
 public:
  using EOrvanteError::EOrvanteError;
};

// A run whose state would not fit in the memory of the computer; raised before it starts.
class ERunTooLarge : public EOrvanteError {
 public:
  using EOrvanteError::EOrvanteError;
};

// A file that cannot be opened, read or written.
class EInOutError : public EOrvanteError {
 public:
  using EOrvanteError::EOrvanteError;
};

}  // namespace orvante
