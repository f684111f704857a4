/*
 * Connects to a Nimbrel copy on this machine by trying its control socket paths in order, and
 * joins those paths for messages.
 */
#include "cli/LocalCopy.h"

namespace cli {

std::vector<std::string> LocalControlPaths() {
  std::vector<std::string> paths;
  if (std::string own = agent::ControlSocketPath(); !own.empty())
    paths.push_back(std::move(own));
  // The system socket is added unless the user's path already is it, so no path is tried twice.
  if (paths.empty() || paths.front() != agent::kSystemControlSocket)
    paths.emplace_back(agent::kSystemControlSocket);
  return paths;
}

std::optional<TLocalCopy> ConnectLocalCopy() {
  for (const std::string& path : LocalControlPaths()) {
    if (auto client = agent::TControlClient::Connect(path))
      return TLocalCopy{std::move(*client), path};
  }
  return std::nullopt;
}

std::string JoinedPaths(const std::vector<std::string>& paths) {
  std::string joined;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0)
      joined += i + 1 == paths.size() ? " or " : ", ";
    joined += paths[i];
  }
  return joined;
}

}  // namespace cli
