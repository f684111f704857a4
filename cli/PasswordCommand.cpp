/*
 * Handles the password command, which turns a text into the form the settings file stores a
 * password in, or back, and prints the result. It checks the words, calls the cipher, and reports
 * a cipher failure as an error.
 */
#include "base/Exceptions.h"
#include "cipher/PasswordCipher.h"
#include "cli/Arguments.h"
#include "cli/Nimbrelctl.h"

namespace cli {

namespace {

constexpr const char* kPasswordUsage =
    "usage: nimbrelctl password encipher TEXT\n"
    "       nimbrelctl password decipher TEXT\n"
    "\n"
    "  encipher   prints TEXT as the settings file stores a password\n"
    "  decipher   prints the password a stored text holds\n";

}  // namespace

int RunPasswordCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseArguments(args, {}, {}, err);
  if (parsed && parsed->help) {
    out << kPasswordUsage;
    return kExitDone;
  }
  // Exactly two words are needed, the direction and the text, so a missing, extra or unknown word
  // prints the usage on err.
  if (!parsed || parsed->words.size() != 2 ||
      (parsed->words[0] != "encipher" && parsed->words[0] != "decipher")) {
    err << kPasswordUsage;
    return kExitUsage;
  }
  try {
    // The second argument is true only for decipher, so the one call serves both directions.
    out << cipher::CipherPassword(parsed->words[1], parsed->words[0] == "decipher") << "\n";
    return kExitDone;
  } catch (const base::Exception& error) {
    // A failed decipher adds a hint about what TEXT must be; a failed encipher prints only the
    // message.
    err << "nimbrelctl: password " << parsed->words[0] << ": " << error.Message()
        << (parsed->words[0] == "decipher" ? " (TEXT must be a password as the settings file "
                                             "stores it)"
                                           : "")
        << "\n";
    return kExitFailed;
  }
}

}  // namespace cli
