// The dialing process of the cross-process tests: dials ENTRY of PHONEBOOK to its end
// and exits with the dial's result, leaving the line to whoever comes next.
#include <cstdio>
#include <string>

#include "platform/ras/PhoneBook.h"
#include "platform/ras/Ras.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PHONEBOOK ENTRY\n", argv[0]);
    return 255;
  }
  platform::ras::SetPhoneBookPath(argv[1]);
  platform::ras::RASDIALPARAMSA params{};
  params.dwSize = sizeof(params);
  std::string(argv[2]).copy(params.szEntryName, platform::ras::RAS_MaxEntryName);
  platform::ras::HRASCONN handle = 0;
  const auto error = platform::ras::RasDialA(nullptr, nullptr, &params, 0, nullptr, &handle);
  return error == 0 ? 0 : 1;
}
