// Number conversions and checked arithmetic with the messages the system shows.
#pragma once

#include <memory>
#include <string_view>

namespace base {

// The integer in Text: optional leading blanks and sign, then decimal digits or
// hexadecimal ones after "0x", "0X" or "$" (up to 32 bits, so 0xFFFFFFFF is -1).
// The empty text gives 0; anything else raises EConvertError
// "'<text>' is not a valid integer value".
int StrToIntEx(std::string_view text);

// X rounded to N decimal places (negative N rounds to tens, hundreds, ...), halves
// to even. Values too large to carry a fraction at that scale come back unchanged.
long double RoundToDigits(long double x, int n);

// A div B, truncated toward zero. B = 0 raises EDivByZero "被0除iDiv(<A>,0)"; the
// one quotient that does not fit (the smallest integer by -1) raises EIntOverflow.
int IntDivChecked(int a, int b);

// X / Y. |Y| <= 1e-19 raises EZeroDivide "被0除fDiv(<X>,<Y>)"; a quotient that would
// pass the extended range (|Y| < 1 and |Y| * 1.1e4932 <= |X|) raises EOverflow
// "浮点数上溢fDiv(<X>,<Y>)"; X and Y as Format's %f shows them.
long double FloatDivChecked(long double x, long double y);

// Destroys the object and clears the pointer; an exception from the destructor is
// swallowed. Only a destructor declared noexcept(false) can throw at all.
template <class T, class Deleter>
void FreeAndNilQuiet(std::unique_ptr<T, Deleter>& object) noexcept {
  T* raw = object.release();
  if (raw == nullptr)
    return;
  try {
    object.get_deleter()(raw);
  } catch (...) {
    // The caller asked for quiet: a failing destructor must not stop its clean-up.
  }
}

}  // namespace base
