/*
 * Turns a secret file into bus access rules and builds the notifier nimbrelctl sends with.
 * MakeBusNotifier passes the --secret-file option to BusAccessFromSecretFile, which falls back to
 * the environment variable, reads the file and derives a key. The notifier is then made from UDP
 * mail slots, using the bus scope read from the program's ini file.
 */
#include "cli/BusNotifier.h"

#include <cstdlib>

#include "agent/BusAccessSettings.h"
#include "base/AppPaths.h"
#include "platform/MailSlot.h"

namespace cli {

std::optional<platform::BusAccess> BusAccessFromSecretFile(std::string file, std::ostream& err) {
  // An absent option reaches here as an empty string, because Option returns one, so the
  // environment variable decides.
  if (file.empty())
    if (const char* named = std::getenv(agent::kBusSecretFileVariable))
      file = named;
  platform::BusAccess access;
  if (file.empty())
    return access;
  std::string error;
  const auto secret = agent::ReadSecretFile(file, error);
  if (!secret) {
    err << "nimbrelctl: the bus secret: " << error << "; nothing was sent\n";
    return std::nullopt;
  }
  access.Key = platform::DeriveBusKey(*secret);
  // An empty key is refused, so that the secret is not silently dropped.
  if (access.Key.empty()) {
    err << "nimbrelctl: the bus secret: no key could be made from it; nothing was sent\n";
    return std::nullopt;
  }
  return access;
}

std::unique_ptr<ipc::TMailSlotNotify> MakeBusNotifier(const Arguments& arguments,
                                                      std::ostream& err) {
  auto access = BusAccessFromSecretFile(arguments.Option(kSecretFileOption), err);
  if (!access)
    return nullptr;
  return std::make_unique<ipc::TMailSlotNotify>(platform::CreateUdpMailSlots(
      platform::ReadBusScope(base::GetAppFileWithExt("ini")), std::move(*access)));
}

}  // namespace cli
