// Real numbers read from text by the class library's rules: blanks around the number,
// an optional sign, digits with the settings' decimal separator, and an optional
// exponent ("E" or "e", a sign, digits). The whole text must be the number.
#pragma once

#include <string_view>

#include "base/FormatSettings.h"

namespace base {

// False, with value unchanged, for a text that is not a number or lies beyond the
// extended range.
bool TextToFloat(std::string_view text, long double& value,
                 const TFormatSettings& settings = FormatSettings());

// Raises EConvertError "'<text>' is not a valid floating point value".
long double StrToFloat(std::string_view text, const TFormatSettings& settings = FormatSettings());

}  // namespace base
