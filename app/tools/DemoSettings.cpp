// nimbrel_demo_settings FILE: when FILE does not exist, writes the settings of a server
// that dials the first entry of its phone book with empty credentials, so that a new
// user of scripts/run.sh can press Connect at once. An existing file is left alone.
#include <filesystem>
#include <iostream>

#include "agent/AgentSettings.h"
#include "base/Exceptions.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: nimbrel_demo_settings FILE\n";
    return 2;
  }
  const std::string file = argv[1];
  if (std::filesystem::exists(file))
    return 0;
  agent::TAgentSettings settings;
  settings.AsServer = true;
  settings.Entry = 0;
  try {
    agent::SaveAgentSettings(file, settings);
  } catch (const base::Exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  std::cout << "Prepared " << file << ": server on the first phone-book entry\n";
  return 0;
}
