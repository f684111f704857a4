// The notifier nimbrelctl sends with when no copy runs on this machine: the bus scope of
// the environment (or the settings file beside it), and, where the LAN shares a secret,
// that secret from --secret-file or the file NIMBREL_BUS_SECRET_FILE names, so that its
// requests are signed as the copies' own are.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/Arguments.h"
#include "ipc/MailSlotNotify.h"
#include "platform/BusAccess.h"

namespace cli {

inline constexpr const char* kSecretFileOption = "secret-file";

// The access rules for a secret file named by the option (or, when it is empty, by
// NIMBREL_BUS_SECRET_FILE): no rules when neither names one; nullopt, with the reason on
// err, when the file cannot be used, so that nothing goes out unsigned by mistake.
std::optional<platform::BusAccess> BusAccessFromSecretFile(std::string file, std::ostream& err);

// nullptr, with the reason on err, when a secret file is named but cannot be used: an
// unsigned request would only be refused by the server.
std::unique_ptr<ipc::TMailSlotNotify> MakeBusNotifier(const Arguments& arguments,
                                                      std::ostream& err);

}  // namespace cli
