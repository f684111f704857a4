// The window renders its session: what each control shows as the line comes up and goes
// down. The protocol itself is tested without windows (agent/tests/AgentSessionTest.cpp).
#include <QLabel>

#include "app/tests/AgentTestSupport.h"
#include "ipc/NotifyCodes.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/LocalText.h"
#include "ui/OrvTraybar.h"
#include "ui/StdCtrls.h"

namespace app {
namespace {

using testing::AgentLanTest;
using testing::ClientSettings;
using testing::ServerSettings;
using testing::Text;

// RenderTest adds one helper, ConnectFromClient. It starts a server and a client, has the client
// ask for the line, and waits until both windows report the session up, so each test begins from a
// line that came up through the protocol.
class RenderTest : public AgentLanTest {
 protected:
  void ConnectFromClient() {
    Start("SERVER", ServerSettings());
    Start("PC1", ClientSettings());
    Form("PC1").ActConnectExecute();
    // Both copies must be up before any label is read. Settle then hands over the packets still
    // queued, so the checks see the final display and not one caught between two notifications.
    ASSERT_TRUE(WaitUntil([&] { return Form("SERVER").SessionUp() && Form("PC1").SessionUp(); }));
    Settle();
  }
};

TEST_F(RenderTest, EveryWindowShowsTheLineUpWithItsCallerAndStart) {
  ConnectFromClient();
  for (const char* name : {"SERVER", "PC1"}) {
    TAgentMainform& form = Form(name);
    EXPECT_EQ(Text(form.lblStatus), "On") << name;
    EXPECT_EQ(Text(form.lblDialer), "PC1") << name;
    EXPECT_EQ(Text(form.lblStart), "2003.12.5 10:00:00") << name;
    EXPECT_EQ(Text(form.lblError), "") << name;
    EXPECT_TRUE(form.imgDisconnect->isHidden()) << name;
    EXPECT_FALSE(form.imgConnected->isHidden()) << name;
    EXPECT_TRUE(form.StatusTime->Enabled()) << name;
    EXPECT_EQ(form.TrayBar1->IconIndex(), 2) << name;
    EXPECT_FALSE(form.TrayBar1->CycleIcons()) << name;
    EXPECT_EQ(ui::FromQString(form.TrayBar1->Hint()), "Nimbrel -- Connected by  PC1") << name;
  }
  // Moves the test clock 3725 seconds past the start, that is one hour, two minutes and five
  // seconds. The label shows this with unpadded fields as 1:2:5.
  now_ += 3725 / base::kSecsPerDay;
  // Calls the timer handler directly, so the remaining-time label is worked out from the moved
  // clock without waiting on a real timer.
  Form("PC1").StatusTimeTimer();
  EXPECT_EQ(Text(Form("PC1").lblRemain), "1:2:5");
}

TEST_F(RenderTest, TheLineDownShowsOffAndTheServersLogPageGetsTheSession) {
  ConnectFromClient();
  // The clock is moved before the hang-up, so the logged session lasts 3725 seconds. Both the log
  // page row and the total read 1:2:5.
  now_ += 3725 / base::kSecsPerDay;
  Form("PC1").ActDisConnectExecute();
  ASSERT_TRUE(WaitUntil([&] { return !Form("SERVER").SessionUp() && !Form("PC1").SessionUp(); }));
  Settle();
  for (const char* name : {"SERVER", "PC1"}) {
    TAgentMainform& form = Form(name);
    EXPECT_EQ(Text(form.lblStatus), "Off") << name;
    EXPECT_EQ(Text(form.lblDialer), "PC1") << name;  // the caller and start stay on show
    EXPECT_EQ(Text(form.lblStart), "2003.12.5 10:00:00") << name;
    EXPECT_FALSE(form.imgDisconnect->isHidden()) << name;
    EXPECT_TRUE(form.imgConnected->isHidden()) << name;
    EXPECT_FALSE(form.StatusTime->Enabled()) << name;
    EXPECT_EQ(form.TrayBar1->IconIndex(), 0) << name;
    EXPECT_EQ(ui::FromQString(form.TrayBar1->Hint()), "Nimbrel -- No connect") << name;
  }
  TAgentMainform& server = Form("SERVER");
  // Only the server keeps a log page: it gets exactly one row, with the caller in column 1 and the
  // duration in column 2, while the client's list stays empty.
  ASSERT_EQ(server.ListView1->ItemCount(), 1);
  EXPECT_EQ(ui::FromQString(server.ListView1->Cell(0, 1)), "PC1");
  EXPECT_EQ(ui::FromQString(server.ListView1->Cell(0, 2)), "1:2:5");
  EXPECT_EQ(Text(server.lblTotalTimes), "Total times: 1:2:5");
  EXPECT_EQ(Form("PC1").ListView1->ItemCount(), 0);
}

TEST_F(RenderTest, DialingCyclesTheTrayIconAndAnErrorShowsUntilTheNextNotification) {
  Start("PC1", ClientSettings());
  TAgentMainform& form = Form("PC1");
  // The notification goes straight into the window's session without crossing the LAN, so no
  // server copy is needed.
  form.Session().HandleNotify({ipc::NM_CONNECTING, "PC1", "SERVER", "PC1"});
  EXPECT_EQ(Text(form.lblStatus), "Connecting");
  EXPECT_TRUE(form.TrayBar1->CycleIcons());
  form.Session().HandleNotify({ipc::NM_ERROR, "", "SERVER", "The line is busy."});
  EXPECT_EQ(Text(form.lblError), "The line is busy.");
  // The disconnect notification both clears the error text and stops the cycling started by the
  // connecting notification.
  form.Session().HandleNotify({ipc::NM_DISCONNECTED, "", "SERVER", ""});
  EXPECT_EQ(Text(form.lblError), "");
  EXPECT_FALSE(form.TrayBar1->CycleIcons());
  EXPECT_EQ(form.TrayBar1->IconIndex(), 0);
}

// A bus whose port another process holds: packets go out, nothing comes in.
class DeafBus : public agent::TAgentBus {
 public:
  void SetHandler(Handler) override {}
  void Post(int32_t, const std::string&) override {}
  void Send(int32_t, const std::string&, const std::string&) override {}
  std::string ComputerName() const override { return "PC1"; }
  // Hears returning false is the only way this bus differs for the form. Every call it makes goes
  // nowhere.
  bool Hears() const override { return false; }
};

TEST_F(RenderTest, AWindowThatCannotHearTheLanSaysSoInItsErrorLine) {
  DeafBus bus;
  // The environment is built by hand here rather than through Start, so the form gets the deaf bus
  // instead of one joined to the recorded LAN. The folder therefore has to be created first.
  std::filesystem::create_directories(Folder("PC1"));
  TAgentEnvironment environment;
  environment.Bus = &bus;
  environment.SettingsFile = (Folder("PC1") / "nimbrel.ini").string();
  environment.LogDir = Folder("PC1").string() + "/";
  TAgentMainform form(std::move(environment));
  // The error line is read right after construction, so the form checks whether its bus hears
  // while it is being built.
  EXPECT_EQ(Text(form.lblError), "Cannot hear the LAN: its port is in use here");
  // The whole text fits the line it is shown on.
  EXPECT_LE(form.lblError->fontMetrics().horizontalAdvance(form.lblError->text()),
            form.lblError->width());
}

}  // namespace
}  // namespace app
