/*
 * Pairs every connection state with a string-table id and an English text. At static
 * initialisation it registers those texts into this module's string table, and it reads the
 * current text back by id. RasStateText in RasError.cpp walks RasStateStrings to find a state's id
 * and then asks RasResourceText for the text. So a translation loaded into the table replaces the
 * English text here.
 */
#include "agent/RasStateTexts.h"

#include <vector>

#include "platform/user32/StringTable.h"

namespace agent {

namespace ras = platform::ras;

namespace {

// Each state is paired with its id explicitly; the ids do not follow the state order, so no id can
// be computed from a state value. Each id must be unique, and the text is what the table holds
// until a translation replaces it.
constexpr RasStateString kStrings[] = {
    {ras::RASCS_OpenPort, 65242, "Port is about to be opened"},
    {ras::RASCS_PortOpened, 65243, "Port has been opened"},
    {ras::RASCS_ConnectDevice, 65244, "A device is about to be connected"},
    {ras::RASCS_DeviceConnected, 65245, "A device has connected successfully"},
    {ras::RASCS_AllDevicesConnected, 65246,
     "All devices in the device chain have successfully connected"},
    {ras::RASCS_Authenticate, 65247, "The authentication process is starting"},
    {ras::RASCS_AuthNotify, 65216, "An authentication event has occurred"},
    {ras::RASCS_AuthRetry, 65217,
     "The client has requested another validation attempt with a new user "
     "name/password/domain"},
    {ras::RASCS_AuthCallback, 65218, "The remote access server has requested a callback number"},
    {ras::RASCS_AuthChangePassword, 65219,
     "The client has requested to change the password on the account"},
    {ras::RASCS_AuthProject, 65220, "The projection phase is starting"},
    {ras::RASCS_AuthLinkSpeed, 65221, "The link-speed calculation phase is starting"},
    {ras::RASCS_AuthAck, 65222, "An authentication request is being acknowledged"},
    {ras::RASCS_ReAuthenticate, 65223, "Reauthentication (after callback) is starting"},
    {ras::RASCS_Authenticated, 65224, "The client has successfully completed authentication"},
    {ras::RASCS_PrepareForCallback, 65225,
     "The line is about to disconnect in preparation for callback"},
    {ras::RASCS_WaitForModemReset, 65226,
     "The client is delaying in order to give the modem time to reset itself in preparation "
     "for callback"},
    {ras::RASCS_WaitForCallback, 65227,
     "The client is waiting for an incoming call from the remote access server"},
    {ras::RASCS_Projected, 65228, "Projection result information is available"},
    {ras::RASCS_StartAuthentication, 65229, "User authentication is being initiated or retried"},
    {ras::RASCS_CallbackComplete, 65230,
     "Client has been called back and is about to resume authentication"},
    {ras::RASCS_LogonNetwork, 65231, "Client is logging on to the network"},
    {ras::RASCS_SubEntryConnected, 65200, "Subentry has been connected during the dialing process"},
    {ras::RASCS_SubEntryDisconnected, 65201,
     "Subentry has been disconnected during the dialing process"},
    {ras::RASCS_Interactive, 65202, "Terminal state supported by RASPHONE.EXE"},
    {ras::RASCS_RetryAuthentication, 65203, "Retry authentication state supported by RASPHONE.EXE"},
    {ras::RASCS_CallbackSetByCaller, 65204, "Callback state supported by RASPHONE.EXE"},
    {ras::RASCS_PasswordExpired, 65205, "Change password state supported by RASPHONE.EXE"},
    {ras::RASCS_Connected, 65206, "Connected"},
    {ras::RASCS_Disconnected, 65207, "Disconnected"},
};

// kStrings is constexpr, so it is constant-initialized and already filled when kTexts's
// constructor calls this during dynamic initialization. The text pointers refer to string
// literals, which live for the whole program.
std::vector<platform::StringResource> Resources() {
  std::vector<platform::StringResource> resources;
  for (const auto& s : kStrings)
    resources.push_back({s.id, s.text});
  return resources;
}

// The texts join the string table of the module this code is linked into, where the
// language component's translations replace them.
const platform::StringTableRegistration kTexts(platform::ThisModule(), Resources());

}  // namespace

// A view of the static array, valid for the life of the program.
std::span<const RasStateString> RasStateStrings() {
  return kStrings;
}

// Reads the table at each call, so a language switched later shows up in the next call.
std::string RasResourceText(unsigned id) {
  return platform::LoadResString(id);
}

}  // namespace agent
