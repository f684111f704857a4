// The notifier nimbrelctl sends with when no copy runs on this machine: the bus scope of
// the environment (or the settings file beside it), and, where the LAN shares a secret,
// that secret from --secret-file or the file NIMBREL_BUS_SECRET_FILE names, so that its
// requests are signed as the copies' own are.
#pragma once

#include <memory>
#include <ostream>

#include "cli/Arguments.h"
#include "ipc/MailSlotNotify.h"

namespace cli {

inline constexpr const char* kSecretFileOption = "secret-file";

// nullptr, with the reason on err, when a secret file is named but cannot be used: an
// unsigned request would only be refused by the server.
std::unique_ptr<ipc::TMailSlotNotify> MakeBusNotifier(const Arguments& arguments,
                                                      std::ostream& err);

}  // namespace cli
