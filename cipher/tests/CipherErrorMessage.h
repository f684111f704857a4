// The message of the base::ECipherError a call raises, or "" when it raises none.
#pragma once

#include <string>

#include "base/Exceptions.h"

namespace cipher::testing {

template <typename Call>
std::string CipherErrorMessage(Call&& call) {
  try {
    call();
  } catch (const base::ECipherError& error) {
    return error.Message();
  }
  return "";
}

}  // namespace cipher::testing
