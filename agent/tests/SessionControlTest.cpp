// A session's answers on its local control socket: what scripts on the copy's own
// machine get for each request, with the copy on a LAN of sessions in the test process.
#include "agent/SessionControl.h"

#include <unistd.h>

#include <algorithm>

#include "agent/tests/SessionTestSupport.h"

namespace agent {
namespace {

using testing::ClientOptions;
using testing::ServerOptions;

// Each test uses a control socket in the test directory. TearDown destroys the controls before the
// base class tears down the sessions they were given.
class SessionControlTest : public testing::SessionLanTest {
 protected:
  void SetUp() override {
    SessionLanTest::SetUp();
    path_ = (dir_ / "control").string();
  }
  void TearDown() override {
    controls_.clear();
    SessionLanTest::TearDown();
  }

  // Makes the copy answer on the socket; shown counts the window's coming forward.
  void Listen(const std::string& name, bool withWindow) {
    // Only a copy with a window gets the show callback, which counts each call in shown_ and
    // returns true; a headless copy gets nullptr.
    auto control =
        std::make_unique<TSessionControl>(Session(name), withWindow ? std::function<bool()>([this] {
                                            ++shown_;
                                            return true;
                                          })
                                                                    : nullptr);
    std::string message;
    ASSERT_EQ(control->Listen(path_, TControlServer::Access::Owner, message),
              TControlServer::OpenStatus::Opened)
        << message;
    controls_.push_back(std::move(control));
  }

  // Each call opens a fresh client and sends one request; the caller reads the answers from the
  // returned client.
  TControlClient Ask(const std::string& request) {
    std::optional<TControlClient> client = TControlClient::Connect(path_);
    EXPECT_TRUE(client);
    EXPECT_TRUE(client->Send(request));
    return std::move(*client);
  }

  // The next line, serving the copy meanwhile; "" when none came.
  std::string Next(TControlClient& client) {
    std::optional<std::string> line;
    WaitUntil([&] {
      // Each read waits 1 ms, and polling stops once a line arrives or the copy has closed the
      // connection.
      line = client.ReadLine(std::chrono::milliseconds(1));
      return line || client.Ended();
    });
    return line.value_or("");
  }

  // Every line until the copy closes the connection.
  std::vector<std::string> All(TControlClient& client) {
    std::vector<std::string> lines;
    // An empty line ends the loop, so this relies on the copy never sending an empty line.
    for (std::string line = Next(client); !line.empty(); line = Next(client))
      lines.push_back(line);
    return lines;
  }

  std::string path_;
  std::vector<std::unique_ptr<TSessionControl>> controls_;
  int shown_ = 0;
};

TEST_F(SessionControlTest, StatusAnswersWhatTheCopyKnowsAndCloses) {
  Start("SERVER", ServerOptions());
  Listen("SERVER", false);
  TControlClient idle = Ask("status");
  EXPECT_EQ(All(idle), (std::vector<std::string>{"report\t1;down;0;0;"}));

  Session("SERVER").RequestConnect();
  ASSERT_TRUE(WaitUntil([&] { return Session("SERVER").SessionUp(); }));
  // now_ counts in days, so 75 / kSecsPerDay moves it 75 seconds, which then appears as 75 in the
  // up report.
  now_ += 75 / base::kSecsPerDay;
  TControlClient up = Ask("status");
  EXPECT_EQ(All(up), (std::vector<std::string>{"report\t1;up;75;0;SERVER"}));
}

TEST_F(SessionControlTest, StatusAddsTheBusRefusalsOfACopyThatCountsThem) {
  Start("SERVER", ServerOptions());
  Listen("SERVER", false);
  // Only two counts are set, yet the refused line lists all six kinds in a fixed order, zeros
  // included. The lambda reads counts by reference at the time of the request.
  platform::RefusalCounts counts{};
  counts[static_cast<std::size_t>(platform::Refusal::Untagged)] = 50000;
  counts[static_cast<std::size_t>(platform::Refusal::Replayed)] = 1;
  controls_.back()->SetBusRefusals([&] { return counts; });
  TControlClient client = Ask("status");
  EXPECT_EQ(All(client),
            (std::vector<std::string>{
                "report\t1;down;0;0;",
                "refused\thost=0 untagged=50000 bad-tag=0 unexpected-tag=0 replayed=1 stale=0"}));
}

TEST_F(SessionControlTest, ConnectIsTheWindowsRequestAndFollowsTheLineUntilTheClientLeaves) {
  Start("SERVER", ServerOptions());
  Start("PC1", ClientOptions());
  Listen("PC1", true);
  TControlClient client = Ask("connect");
  EXPECT_EQ(Next(client), "report\t1;down;0;-;");
  std::vector<std::string> lines;
  // The lines are collected until "connected\tPC1"; the ASSERT stops the test if the copy closes
  // first.
  while (lines.empty() || lines.back() != "connected\tPC1") {
    const std::string line = Next(client);
    ASSERT_FALSE(line.empty()) << "no more lines after " << lines.size();
    lines.push_back(line);
  }
  // The dial's first status texts may overtake the server's "connecting".
  EXPECT_NE(std::find(lines.begin(), lines.end(), "connecting\tPC1"), lines.end());
  // The LAN's recorded NM_CONNECT packet names PC1 as its dispatcher.
  EXPECT_EQ(Packets(NM_CONNECT).at(0).Dispatcher, "PC1");
  EXPECT_TRUE(Session("PC1").SessionUp());

  // Gone before the line goes down: the copy notices and writes to nobody.
  { TControlClient gone = std::move(client); }
  // The disconnect request also opens with a report, now showing the line up with PC1, and then
  // follows the line down.
  TControlClient down = Ask("disconnect");
  EXPECT_EQ(Next(down), "report\t1;up;0;-;PC1");
  EXPECT_EQ(Next(down), "disconnecting");
  EXPECT_EQ(Next(down), "disconnected\tPC1");
  EXPECT_FALSE(Session("SERVER").SessionUp());
}

struct ShowCase {
  const char* request;
  bool withWindow;
  const char* answer;
  int shown;
};

TEST_F(SessionControlTest, ShowBringsAWindowForwardAndOtherRequestsAreRefused) {
  for (const ShowCase& c :
       {ShowCase{"show", true, "shown", 1}, ShowCase{"show", false, "headless", 0},
        ShowCase{"dial", true, "error\tunknown request", 0},
        ShowCase{"STATUS", true, "error\tunknown request", 0}}) {
    SCOPED_TRACE(std::string(c.request) + (c.withWindow ? " with a window" : " headless"));
    // The previous control is destroyed before Listen opens the same path again, and shown_ is
    // reset so that each case counts only its own calls.
    controls_.clear();
    shown_ = 0;
    Start("PC1", ClientOptions());
    Listen("PC1", c.withWindow);
    TControlClient client = Ask(c.request);
    // Requests are case-sensitive: "STATUS" is refused just like the unknown "dial", and neither
    // of them brings the window forward.
    EXPECT_EQ(All(client), (std::vector<std::string>{c.answer}));
    EXPECT_EQ(shown_, c.shown);
  }
}

}  // namespace
}  // namespace agent
