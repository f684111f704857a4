#include "agent/ControlChannel.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "base/Synchronize.h"
#include "platform/ras/tests/RasTestSupport.h"

namespace agent {
namespace {

using platform::ras::testing::TemporaryDirectory;
using namespace std::chrono_literals;

// Generous, for loaded machines and sanitizer builds; the tests never wait it out when
// things work.
constexpr auto kPatience = 10s;

struct Request {
  std::string line;
  std::shared_ptr<TControlReply> reply;
};

// A server in a private folder whose handler keeps every request; the test answers.
class ControlChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { ::signal(SIGPIPE, SIG_DFL); }  // a stray SIGPIPE ends the test

  TControlServer::OpenResult OpenServer(
      TControlServer::Access access = TControlServer::Access::Owner) {
    return TControlServer::Open(path_, access, [this](const std::string& line, auto reply) {
      requests_.push_back({line, std::move(reply)});
    });
  }

  std::unique_ptr<TControlServer> Serve() {
    auto opened = OpenServer();
    EXPECT_EQ(opened.Status, TControlServer::OpenStatus::Opened) << opened.Message;
    return std::move(opened.Server);
  }

  // Serves hand-overs until done holds; false if it never did.
  template <typename Done>
  static bool PumpUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end)
        return false;
      base::CheckSynchronize(5ms);
    }
    return true;
  }

  // Connects, sends line and waits until the server has handed it over.
  TControlClient Ask(const std::string& line) {
    auto client = TControlClient::Connect(path_);
    // Thrown, so the test fails at once instead of going on without a client.
    if (!client || !client->Send(line))
      throw std::runtime_error("no server answers on " + path_);
    const std::size_t before = requests_.size();
    if (!PumpUntil([&] { return requests_.size() > before; }))
      throw std::runtime_error("the request never reached the handler: " + line);
    return std::move(*client);
  }

  // Whether the server closed the client without (another) line.
  static bool ClosedWithoutAnswer(TControlClient& client) {
    return !client.ReadLine(kPatience) && client.Ended();
  }

  // A plain socket, for what the client type does not do (half-close, unfinished lines).
  platform::UniqueFd RawConnect() const {
    platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    EXPECT_EQ(::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const timeval patience{std::chrono::seconds(kPatience).count(), 0};
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    return fd;
  }

  // Everything until the server closes; "<no end>" added when it never does.
  static std::string ReadToEnd(int fd) {
    std::string text;
    char chunk[256];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
      text.append(chunk, static_cast<std::size_t>(n));
    // A server that closes with the client's bytes unread resets the connection.
    return n == 0 || errno == ECONNRESET ? text : text + "<no end>";
  }

  static struct stat Stat(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
  }

  TemporaryDirectory dir_;
  std::string path_ = (dir_.path() / "control").string();
  std::vector<Request> requests_;
};

TEST_F(ControlChannelTest, RequestsReachTheHandlerAndRepliesReachTheClient) {
  auto server = Serve();
  TControlClient client = Ask("status");
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].line, "status");
  requests_[0].reply->Write("report\t1;up;5;-;PC1");
  requests_[0].reply->Write("second\nline");  // a line break cannot make two lines
  requests_[0].reply->Close();
  EXPECT_FALSE(requests_[0].reply->Open());
  EXPECT_EQ(client.ReadLine(kPatience), "report\t1;up;5;-;PC1");
  EXPECT_EQ(client.ReadLine(kPatience), "second line");
  EXPECT_TRUE(ClosedWithoutAnswer(client));

  // A carriage return before the line feed is no part of the request.
  TControlClient other = Ask("show\r");
  EXPECT_EQ(requests_.back().line, "show");
}

TEST_F(ControlChannelTest, AFollowedRequestStaysOpenUntilTheClientLeaves) {
  auto server = Serve();
  std::optional<TControlClient> client = Ask("connect");
  auto reply = requests_[0].reply;
  requests_.clear();
  for (const char* line : {"report\t1;down;0;-;", "connecting\tPC1", "connected\tPC1"}) {
    reply->Write(line);
    EXPECT_EQ(client->ReadLine(kPatience), line);
  }
  EXPECT_TRUE(reply->Open());
  client.reset();
  EXPECT_TRUE(PumpUntil([&] { return !reply->Open(); }));
  reply->Write("disconnected");  // nobody there: nothing happens
}

TEST_F(ControlChannelTest, AClientThatShutsItsSendingSideStillGetsItsAnswer) {
  auto server = Serve();
  // As `printf 'status\n' | nc -N` does: the request, then end of input.
  platform::UniqueFd fd = RawConnect();
  ASSERT_EQ(::write(fd.Get(), "status\n", 7), 7);
  ::shutdown(fd.Get(), SHUT_WR);
  ASSERT_TRUE(PumpUntil([&] { return requests_.size() == 1; }));
  // Give the listener the chance to see the half-close before the answer goes out.
  base::CheckSynchronize(50ms);
  requests_[0].reply->Write("report\tx");
  requests_[0].reply->Close();
  EXPECT_EQ(ReadToEnd(fd.Get()), "report\tx\n");
}

TEST_F(ControlChannelTest, AStaleSocketIsReplaced) {
  {
    // A copy that died leaves its socket file behind, with nobody listening.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  auto server = Serve();
  ASSERT_TRUE(server);
  Ask("status");
  EXPECT_EQ(requests_.size(), 1u);
}

TEST_F(ControlChannelTest, ALiveSocketIsInUseAndLeftAlone) {
  auto first = Serve();
  const struct stat before = Stat(path_);
  const auto second = OpenServer();
  EXPECT_EQ(second.Status, TControlServer::OpenStatus::InUse) << second.Message;
  EXPECT_FALSE(second.Server);
  EXPECT_EQ(Stat(path_).st_ino, before.st_ino);
  Ask("status");  // the first copy still answers
  EXPECT_EQ(requests_.size(), 1u);
  // The probe's own connection is not a request.
  EXPECT_EQ(requests_[0].line, "status");
}

TEST_F(ControlChannelTest, AFileThatIsNoSocketIsNeverRemoved) {
  std::ofstream(path_) << "notes";
  const auto opened = OpenServer();
  EXPECT_EQ(opened.Status, TControlServer::OpenStatus::Failed);
  EXPECT_NE(opened.Message.find("not a socket"), std::string::npos) << opened.Message;
  EXPECT_TRUE(S_ISREG(Stat(path_).st_mode));
}

TEST_F(ControlChannelTest, DestructionRemovesOnlyItsOwnSocket) {
  auto server = Serve();
  server.reset();
  struct stat status;
  EXPECT_NE(::lstat(path_.c_str(), &status), 0);

  // A successor bound in the place of this server's (it found the socket stale) keeps
  // its socket when this server ends.
  server = Serve();
  ASSERT_EQ(::unlink(path_.c_str()), 0);
  auto successor = Serve();
  const struct stat successors = Stat(path_);
  server.reset();
  EXPECT_EQ(Stat(path_).st_ino, successors.st_ino);
  Ask("status");
}

TEST_F(ControlChannelTest, RepliesOutliveTheServerHarmlessly) {
  auto server = Serve();
  TControlClient client = Ask("connect");
  auto reply = requests_[0].reply;
  server.reset();
  EXPECT_FALSE(reply->Open());
  reply->Write("connected");
  reply->Close();
  EXPECT_TRUE(ClosedWithoutAnswer(client));
}

TEST_F(ControlChannelTest, RequestsQueuedWhenTheServerEndsAreDropped) {
  auto server = Serve();
  auto client = TControlClient::Connect(path_);
  ASSERT_TRUE(client && client->Send("status"));
  // Let the listener hand the request over without serving it, then end the server.
  std::this_thread::sleep_for(100ms);
  server.reset();
  base::CheckSynchronize(50ms);
  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(ClosedWithoutAnswer(*client));
}

TEST_F(ControlChannelTest, WritingToAPeerThatLeftRaisesNoSignal) {
  auto server = Serve();
  std::optional<TControlClient> client = Ask("connect");
  auto reply = requests_[0].reply;
  client.reset();
  // At once, before the listener may have noticed: the sends themselves meet the closed
  // peer. SIGPIPE would end the test.
  for (int i = 0; i < 100; ++i)
    reply->Write("status\tPort has been opened");
  EXPECT_FALSE(reply->Open());
}

TEST_F(ControlChannelTest, CloseSendsEverythingWrittenBeforeIt) {
  auto server = Serve();
  TControlClient client = Ask("connect");
  auto reply = requests_[0].reply;
  // Many small lines fill the socket's queue long before 64 KiB, so most of them wait
  // for the listener to send them as the client reads.
  constexpr int kLines = 3000;
  for (int i = 0; i < kLines; ++i)
    reply->Write("status\t" + std::to_string(i));
  ASSERT_TRUE(reply->Open());
  reply->Close();
  for (int i = 0; i < kLines; ++i)
    ASSERT_EQ(client.ReadLine(kPatience), "status\t" + std::to_string(i));
  EXPECT_TRUE(ClosedWithoutAnswer(client));
}

TEST_F(ControlChannelTest, APeerThatStopsReadingIsDropped) {
  auto server = Serve();
  TControlClient client = Ask("connect");
  auto reply = requests_[0].reply;
  const std::string line(1000, 's');
  std::size_t written = 0;
  // What the kernel queues, plus 64 KiB: far less than this.
  while (reply->Open() && written < 64u * 1024 * 1024) {
    reply->Write(line);
    written += line.size() + 1;
  }
  EXPECT_FALSE(reply->Open()) << written << " bytes written";
}

TEST_F(ControlChannelTest, SocketModeIsSetWhateverTheUmask) {
  struct Case {
    TControlServer::Access access;
    mode_t umask;
    mode_t mode;
  };
  for (const Case& c : {Case{TControlServer::Access::Owner, 0, 0600},
                        Case{TControlServer::Access::Owner, 022, 0600},
                        Case{TControlServer::Access::OwnerAndGroup, 0, 0660},
                        Case{TControlServer::Access::OwnerAndGroup, 077, 0660}}) {
    const mode_t previous = ::umask(c.umask);
    auto opened = OpenServer(c.access);
    ::umask(previous);
    ASSERT_EQ(opened.Status, TControlServer::OpenStatus::Opened) << opened.Message;
    const struct stat status = Stat(path_);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, c.mode) << std::oct << c.umask;
  }
}

// What a process of another user gets from the socket, run in a forked child that
// drops to "nobody". The child uses plain system calls only: the parent has threads.
enum class Stranger { CannotConnect = 10, ClosedUnanswered = 11, Answered = 12, Broken = 13 };

Stranger AskAsNobody(const std::string& path, uid_t nobody, gid_t nobodyGroup) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(20);
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobody) != 0)
      ::_exit(static_cast<int>(Stranger::Broken));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      ::_exit(static_cast<int>(Stranger::CannotConnect));
    // The server may have closed it already: then the send fails, and so does the read.
    ::send(fd, "status\n", 7, MSG_NOSIGNAL);
    char answer[16];
    const ssize_t n = ::read(fd, answer, sizeof answer);
    ::_exit(static_cast<int>(n > 0 ? Stranger::Answered : Stranger::ClosedUnanswered));
  }
  int status = 0;
  // Serve the parent's hand-overs meanwhile, so an accepted request would be answered.
  while (::waitpid(child, &status, WNOHANG) == 0)
    base::CheckSynchronize(5ms);
  return WIFEXITED(status) ? static_cast<Stranger>(WEXITSTATUS(status)) : Stranger::Broken;
}

TEST_F(ControlChannelTest, AnotherUserIsKeptOut) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to run a process as another user";
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody)
    GTEST_SKIP() << "no user nobody";
  // The folder lets anyone pass, so the socket's own fences are what is tested.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0711), 0);
  struct Case {
    TControlServer::Access access;
    mode_t socketMode;  // as the test leaves it after opening
    Stranger expected;
  };
  for (const Case& c : {
           Case{TControlServer::Access::Owner, 0600, Stranger::CannotConnect},
           // A socket made reachable by mistake still answers its owner only.
           Case{TControlServer::Access::Owner, 0666, Stranger::ClosedUnanswered},
           Case{TControlServer::Access::OwnerAndGroup, 0660, Stranger::CannotConnect},
           // For the system service the mode is the fence: whoever passes it is served.
           Case{TControlServer::Access::OwnerAndGroup, 0666, Stranger::Answered},
       }) {
    TControlServer::OpenResult opened = TControlServer::Open(
        path_, c.access,
        [](const std::string&, std::shared_ptr<TControlReply> reply) { reply->Write("report"); });
    ASSERT_EQ(opened.Status, TControlServer::OpenStatus::Opened) << opened.Message;
    ASSERT_EQ(::chmod(path_.c_str(), c.socketMode), 0);
    EXPECT_EQ(AskAsNobody(path_, nobody->pw_uid, nobody->pw_gid), c.expected)
        << std::oct << c.socketMode;
  }
}

TEST_F(ControlChannelTest, OverlongAndUnfinishedRequestsAreClosedUnanswered) {
  auto server = Serve();
  // The longest request passes; one byte more does not.
  Ask(std::string(control::kMaxRequestBytes, 'x'));
  ASSERT_EQ(requests_.size(), 1u);
  requests_.clear();

  std::vector<platform::UniqueFd> clients;
  for (const std::string& sent : {
           std::string(control::kMaxRequestBytes + 1, 'x') + "\n",
           std::string(100000, 'x'),  // the server stops reading once the bound is passed
           std::string("stat"),       // closed by the 2 s bound
       }) {
    clients.push_back(RawConnect());
    std::size_t done = 0;
    while (done < sent.size()) {
      const ssize_t n = ::send(clients.back().Get(), sent.data() + done, sent.size() - done,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0)
        break;
      done += static_cast<std::size_t>(n);
    }
  }
  for (const platform::UniqueFd& fd : clients)
    EXPECT_EQ(ReadToEnd(fd.Get()), "");
  base::CheckSynchronize(50ms);
  EXPECT_TRUE(requests_.empty());
}

TEST_F(ControlChannelTest, ClientsBeyondTheBoundAreClosedAtOnce) {
  auto server = Serve();
  std::vector<std::optional<TControlClient>> followers;
  for (std::size_t i = 0; i < control::kMaxClients; ++i)
    followers.push_back(Ask("connect"));
  ASSERT_EQ(requests_.size(), control::kMaxClients);
  auto extra = TControlClient::Connect(path_);
  ASSERT_TRUE(extra);
  extra->Send("status");
  EXPECT_TRUE(ClosedWithoutAnswer(*extra));
  EXPECT_EQ(requests_.size(), control::kMaxClients);

  // One follower leaves: its place is free again once the listener has seen it go.
  followers[0].reset();
  EXPECT_TRUE(PumpUntil([&] { return !requests_[0].reply->Open(); }));
  Ask("status");
  EXPECT_EQ(requests_.size(), control::kMaxClients + 1);
}

TEST_F(ControlChannelTest, TheClientGivesUpOnOverlongLines) {
  auto server = Serve();
  TControlClient client = Ask("status");
  requests_[0].reply->Write(std::string(control::kMaxReplyLineBytes, 'a'));
  requests_[0].reply->Write(std::string(control::kMaxReplyLineBytes + 1, 'b'));
  requests_[0].reply->Write("after");
  EXPECT_EQ(client.ReadLine(kPatience), std::string(control::kMaxReplyLineBytes, 'a'));
  EXPECT_EQ(client.ReadLine(kPatience), std::nullopt);
  EXPECT_TRUE(client.Ended());
  EXPECT_EQ(client.ReadLine(kPatience), std::nullopt);
}

TEST_F(ControlChannelTest, NothingListeningMeansNoClient) {
  EXPECT_FALSE(TControlClient::Connect(path_));
  EXPECT_FALSE(TControlClient::Connect(""));
  EXPECT_FALSE(TControlClient::Connect("/" + std::string(200, 'x')));
  auto server = Serve();
  server.reset();
  EXPECT_FALSE(TControlClient::Connect(path_));
}

TEST(ControlSocketPath, ChosenPathOrThePrivateRuntimeFolder) {
  TemporaryDirectory runtime;
  const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
  const std::string restoreRuntime = savedRuntime ? savedRuntime : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ::setenv("NIMBREL_CONTROL_SOCKET", "/somewhere/ctl", 1);
  EXPECT_EQ(ControlSocketPath(), "/somewhere/ctl");
  ::setenv("NIMBREL_CONTROL_SOCKET", "", 1);
  EXPECT_EQ(ControlSocketPath(), (runtime.path() / "nimbrel" / "control").string());
  ::unsetenv("NIMBREL_CONTROL_SOCKET");
  EXPECT_EQ(ControlSocketPath(), (runtime.path() / "nimbrel" / "control").string());
  if (savedRuntime)
    ::setenv("XDG_RUNTIME_DIR", restoreRuntime.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(ControlLine, SplitsAtTheFirstTabAndRefusesOtherWords) {
  struct Case {
    std::string_view line;
    std::optional<control::TControlLine> parsed;
  };
  for (const Case& c : {
           Case{"report\t1;up;5;-;PC1", control::TControlLine{"report", "1;up;5;-;PC1"}},
           Case{"status\ttext\twith a tab", control::TControlLine{"status", "text\twith a tab"}},
           Case{"connected", control::TControlLine{"connected", ""}},
           Case{"error\t", control::TControlLine{"error", ""}},
           Case{"", std::nullopt},
           Case{"\ttext", std::nullopt},
           Case{"Report\t1", std::nullopt},
           Case{"re port", std::nullopt},
           Case{"report\r", std::nullopt},
       }) {
    EXPECT_EQ(control::ParseControlLine(c.line), c.parsed) << c.line;
  }
  EXPECT_EQ(control::FormatControlLine("status", "two\nlines\r"), "status\ttwo lines ");
  EXPECT_EQ(control::FormatControlLine("disconnected"), "disconnected");
  const std::string line = control::FormatControlLine("error", "a\tb");
  EXPECT_EQ(control::ParseControlLine(line), (control::TControlLine{"error", "a\tb"}));
}

}  // namespace
}  // namespace agent
