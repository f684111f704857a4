/*
 * Each conversion fixes its result type in CheckType, and its Calc reads the single argument
 * through the matching As accessor, so that accessor does the actual conversion. ShortCut
 * upper-cases the text, strips modifier prefixes in a loop and maps what is left to a key code
 * with KeyCode, trying letters and digits, then function keys, then a name table.
 */
#include "exp/FuncConversion.h"

#include <array>

#include "platform/AsciiCase.h"

namespace expr {

EXP_CLASS_DEFINE(TExp_ToInt, TFunction)
EXP_CLASS_DEFINE(TExp_ToReal, TFunction)
EXP_CLASS_DEFINE(TExp_ToBool, TFunction)
EXP_CLASS_DEFINE(TExp_ToChar, TFunction)
EXP_CLASS_DEFINE(TExp_ToStr, TFunction)
EXP_CLASS_DEFINE(TExp_ToTime, TFunction)
EXP_CLASS_DEFINE(TExp_ToShortCut, TExp_ToInt)

bool TExp_ToInt::CheckType() {
  SetDataType(edtInteger);
  return true;
}

void TExp_ToInt::Calc() {
  SetAsInteger(GetArg(0)->AsInteger());
}

bool TExp_ToReal::CheckType() {
  SetDataType(edtReal);
  return true;
}

void TExp_ToReal::Calc() {
  SetAsReal(GetArg(0)->AsReal());
}

bool TExp_ToBool::CheckType() {
  SetDataType(edtBoolean);
  return true;
}

void TExp_ToBool::Calc() {
  SetAsBoolean(GetArg(0)->AsBoolean());
}

bool TExp_ToChar::CheckType() {
  SetDataType(edtChar);
  return true;
}

void TExp_ToChar::Calc() {
  SetAsChar(GetArg(0)->AsChar());
}

bool TExp_ToStr::CheckType() {
  SetDataType(edtString);
  return true;
}

void TExp_ToStr::Calc() {
  SetAsString(GetArg(0)->AsString());
}

bool TExp_ToTime::CheckType() {
  SetDataType(edtDateTime);
  return true;
}

void TExp_ToTime::Calc() {
  SetAsDateTime(GetArg(0)->AsDateTime());
}

// Keeps the integer type from TExp_ToInt::CheckType.
void TExp_ToShortCut::Calc() {
  SetAsInteger(TextToShortCut(GetArg(0)->AsString()));
}

namespace {

struct TKeyName {
  std::string_view Name;
  int Code;
};

// The key names the class library writes, with their virtual-key codes.
constexpr std::array<TKeyName, 17> kKeyNames = {{
    {"BKSP", 0x08},
    {"TAB", 0x09},
    {"ENTER", 0x0D},
    {"ESC", 0x1B},
    {"SPACE", 0x20},
    {"PGUP", 0x21},
    {"PGDN", 0x22},
    {"END", 0x23},
    {"HOME", 0x24},
    {"LEFT", 0x25},
    {"UP", 0x26},
    {"RIGHT", 0x27},
    {"DOWN", 0x28},
    {"INS", 0x2D},
    {"DEL", 0x2E},
    {"SHIFT", 0x10},
    {"CTRL", 0x11},
}};

int KeyCode(const std::string& key) {
  // A single letter or digit is its own character code: "S" gives 83.
  if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9')))
    return key[0];
  // "F" with one or two digits: F1 to F12 count up from 0x70, so "F5" gives 0x74. "F0", "F13" and
  // "FX" give 0, and a lone "F" falls through to the table.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (std::size_t i = 1; i < key.size(); ++i) {
      if (key[i] < '0' || key[i] > '9')
        return 0;
      n = n * 10 + (key[i] - '0');
    }
    return n >= 1 && n <= 12 ? 0x70 + n - 1 : 0;
  }
  for (const TKeyName& row : kKeyNames)
    if (row.Name == key)
      return row.Code;
  return 0;
}

}  // namespace

int TextToShortCut(std::string_view text) {
  std::string rest = platform::UpperAscii(text);
  constexpr std::array<std::pair<std::string_view, int>, 3> kModifiers = {
      {{"SHIFT+", 0x2000}, {"CTRL+", 0x4000}, {"ALT+", 0x8000}}};
  int modifiers = 0;
  // Repeats until a pass strips nothing, so modifiers may come in any order. "ALT+CTRL+S" loses
  // ALT+ in the first pass and CTRL+ in the second, giving 0x8000 | 0x4000 | 83.
  for (bool found = true; found;) {
    found = false;
    for (const auto& [prefix, flag] : kModifiers) {
      // Text must follow the prefix, so "CTRL+" alone is not stripped and names no key.
      if (rest.size() > prefix.size() && rest.compare(0, prefix.size(), prefix) == 0) {
        modifiers |= flag;
        rest.erase(0, prefix.size());
        found = true;
      }
    }
  }
  int key = KeyCode(rest);
  // A text that names no key gives 0 even with modifiers.
  return key == 0 ? 0 : key | modifiers;
}

}  // namespace expr
