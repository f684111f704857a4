// A copy of Nimbrel played by the test: a control server in the test process, found by
// nimbrelctl through NIMBREL_CONTROL_SOCKET, answering each request with a script.
// nimbrelctl runs on a thread of its own, since the server answers on the main thread.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "agent/ControlChannel.h"
#include "base/Synchronize.h"
#include "cli/Nimbrelctl.h"
#include "ipc/Units.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/ScopedVariable.h"

namespace cli::testing {

struct Outcome {
  int exit = -1;
  std::string out;
  std::string err;
};

class LocalCopyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ipc::StartUnits();  // on the main thread, before nimbrelctl's thread starts it again
  }

  void TearDown() override { server_.reset(); }

  // Starts the copy: every request gets lines written, then the connection is closed
  // (close) or kept until the client leaves.
  void Play(std::vector<std::string> lines, bool close) {
    auto opened = agent::TControlServer::Open(
        path_, agent::TControlServer::Access::Owner,
        [this, lines = std::move(lines), close](const std::string& request,
                                                std::shared_ptr<agent::TControlReply> reply) {
          requests_.push_back(request);
          for (const std::string& line : lines)
            reply->Write(line);
          if (close)
            reply->Close();
          else
            kept_.push_back(std::move(reply));
        });
    ASSERT_EQ(opened.Status, agent::TControlServer::OpenStatus::Opened) << opened.Message;
    server_ = std::move(opened.Server);
  }

  // Runs nimbrelctl with args while the main thread serves the copy.
  static Outcome Run(std::vector<std::string> args) {
    auto run = std::async(std::launch::async, [args = std::move(args)] {
      std::ostringstream out, err;
      const int exit = RunNimbrelctl(args, out, err);
      return Outcome{exit, out.str(), err.str()};
    });
    while (run.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      base::CheckSynchronize(std::chrono::milliseconds(5));
    return run.get();
  }

  platform::ras::testing::TemporaryDirectory dir_;
  std::string path_ = (dir_.path() / "control").string();
  platform::testing::ScopedVariable socket_{"NIMBREL_CONTROL_SOCKET", path_};
  std::vector<std::string> requests_;
  std::vector<std::shared_ptr<agent::TControlReply>> kept_;
  std::unique_ptr<agent::TControlServer> server_;
};

}  // namespace cli::testing
