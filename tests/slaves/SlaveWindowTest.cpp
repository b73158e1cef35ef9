/*
 * Drives real slave windows inside an MDI main form and checks what their setters leave behind in
 * the frames, the status bar, the shared lists and the callbacks. The fixture owns the form, the
 * address list, the ID list and a route list that only counts; pNewSlave makes a window and wires
 * it to them. Tests then change the window and read its state back. Message boxes are answered
 * from the recorder's queue, so an answer must be queued before the call that asks. After Close
 * the message queue is run before the main form's children are counted.
 */
#include "slaves/TSlave.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/Tsidlist.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/MessageBoxRecorder.h"
#include "slaves/Form_unitconversion.h"
#include "slaves/Frame_digitalinputport.h"
#include "slaves/Routelistinterface.h"
#include "tests/components/PinnedFont.h"

namespace {

// Records the port IDs whose routes the window removes.
class TRecordingRouteList : public TRouteListInterface {
 public:
  // Keeps the number of IDs per call, not the IDs themselves. A call with an empty list still adds
  // an entry of 0, so the vector's size tells how often the window asked.
  void vRemoveRoutesOfPorts(TStrings* pPortIds) override { removals.push_back(pPortIds->Count()); }
  bool bGetForceSendRouteData() const override { return false; }
  void vForwardPorts(TVexonPortList*) override {}
  std::vector<int> removals;
};

class SlaveWindowTest : public ::testing::Test {
 protected:
  // Takes the recorder that is already installed and dereferences it at once, so one must be in
  // place before the fixture is built. The font is pinned before a window exists because the tests
  // compare exact pixel sizes.
  SlaveWindowTest() : recorder(*TMessageBoxRecorder::pGetInstalled()) {
    vPinTestFont();
    mainForm.SetFormStyle(fsMDIForm);
    mainForm.SetBounds(0, 0, 1600, 900);
  }

  // A shown slave window of the main form, wired as the main window wires it.
  TMDIChild* pNewSlave(std::uint8_t u8Style = 1) {
    // The main form is passed as the owner, so tests may leave the window open at their end
    // without deleting it.
    auto* pSlave = new TMDIChild(&mainForm, 10, 20, u8Style);
    pSlave->vSetRouteList(&routes);
    pSlave->vSetUsedAddressList(&addresses);
    pSlave->vSetIdList(&ids);
    return pSlave;
  }

  TMessageBoxRecorder& recorder;
  TForm mainForm{nullptr};
  TRecordingRouteList routes;
  TSIDList addresses;
  TStringList ids;
};

TEST_F(SlaveWindowTest, ShownAtCreationWithTheBaseUnitOnly) {
  TMDIChild* pSlave = pNewSlave();
  EXPECT_TRUE(pSlave->Visible());
  EXPECT_TRUE(pSlave->bGetShown());
  EXPECT_EQ(pSlave->Width(), 337);
  EXPECT_EQ(pSlave->Left(), 10);
  EXPECT_EQ(pSlave->Top(), 20);
  EXPECT_EQ(pSlave->Caption(), "MDI Child");
  EXPECT_EQ(pSlave->Ext0->u8GetDeviceType(), 1);
  EXPECT_TRUE(pSlave->Ext0->Visible());
  // The three extension frames exist from the start and are merely hidden. That is why their ports
  // can be named and counted below before any extension is set.
  for (TSlaveFrame* pExtension : {pSlave->Ext1, pSlave->Ext2, pSlave->Ext3}) EXPECT_FALSE(pExtension->Visible());
  EXPECT_EQ(pSlave->Ext2->pGetPort("DI1")->strExtName, "Extension 2");
  EXPECT_EQ(pSlave->pGetAllPorts()->u32GetCount(), 4 * TSlaveFrame::PORT_COUNT);
  EXPECT_EQ(pSlave->SendAnalogDataButton->Caption(), "Send Analog Data");
  const std::vector<String> status = {"Manual", "00:00:00", "0", "ComPort1", "Disconnected"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pSlave->StatusBar->Panels()->Items(i)->Text(), status[i]);
  EXPECT_EQ(mainForm.MDIChildCount(), 1);
}

// In the extension text an F stands for an absent module, and a digit gives a device type one
// higher: 1 becomes type 2 and 2 becomes type 3.
TEST_F(SlaveWindowTest, ExtensionsPackPresentModulesAndSetTheWidth) {
  TMDIChild* pSlave = pNewSlave();
  pSlave->vSetExtensions("FFF");
  EXPECT_EQ(pSlave->Width(), 340);
  EXPECT_TRUE(routes.removals.empty());

  // The only module stands in the second place but moves to Ext1. The packed form reads 2FF, while
  // the port type text keeps the places as given, F2F.
  pSlave->vSetExtensions("F2F");
  EXPECT_EQ(pSlave->strGetExtensions(), "2FF");
  EXPECT_EQ(pSlave->strGetPortTypeText(), "F2F");
  EXPECT_EQ(pSlave->Ext1->u8GetDeviceType(), 3);
  EXPECT_TRUE(pSlave->Ext1->Visible());
  EXPECT_FALSE(pSlave->Ext2->Visible());
  EXPECT_FALSE(pSlave->Ext3->Visible());
  // The base unit is not counted here, only the one extension that is present.
  EXPECT_EQ(pSlave->u32GetModuleCount(), 1u);
  EXPECT_EQ(pSlave->Width(), 666);
  EXPECT_EQ(pSlave->Ext1->Left(), 332);

  // The trailing 0 leaves Ext3 hidden, just as an F does. The second visible extension widens the
  // window from 666 to 995.
  pSlave->vSetExtensions("120");
  EXPECT_EQ(pSlave->Ext1->u8GetDeviceType(), 2);
  EXPECT_EQ(pSlave->Ext2->u8GetDeviceType(), 3);
  EXPECT_TRUE(pSlave->Ext2->Visible());
  EXPECT_FALSE(pSlave->Ext3->Visible());
  EXPECT_EQ(pSlave->Width(), 995);
  // In styles 2 and 3 Ext2 starts at 332, where style 1 put Ext1, so two extensions need 501
  // pixels instead of 995.
  for (std::uint8_t u8Style : {2, 3}) {
    pSlave->vLayoutFrames(u8Style);
    EXPECT_EQ(pSlave->Width(), 501);
    EXPECT_EQ(pSlave->Ext2->Left(), 332);
    EXPECT_EQ(pSlave->OperationLed->Width(), 157);
  }
  // Returning to style 1 gives the earlier width again, so a layout depends on the style and the
  // modules, not on the layouts before it.
  pSlave->vLayoutFrames(1);
  EXPECT_EQ(pSlave->Width(), 995);
}

TEST_F(SlaveWindowTest, TheSameExtensionsTwiceClearNothing) {
  TMDIChild* pSlave = pNewSlave();
  int iChanges = 0;
  pSlave->OnExtensionsChanged = [&](TMDIChild* pWindow) {
    EXPECT_EQ(pWindow, pSlave);
    ++iChanges;
  };
  pSlave->vSetExtensions("120");
  // Three calls reached the route list, each with no IDs in it.
  EXPECT_EQ(routes.removals, (std::vector<int>{0, 0, 0}));
  // The value is a marker: applying the extensions afresh would clear it, so finding it later
  // shows that the second call left the module alone.
  pSlave->Ext1->pGetPort("DI1")->vSetValue(1);
  pSlave->vLayoutFrames(2);
  pSlave->vSetExtensions("120");
  EXPECT_EQ(routes.removals.size(), 3u);
  EXPECT_EQ(pSlave->Ext1->pGetPort("DI1")->u32GetPortValue(), 1u);
  EXPECT_EQ(iChanges, 1);
  // 501 is the width of style 2, so the style chosen between the two calls survives the second
  // one.
  EXPECT_EQ(pSlave->Width(), 501);  // laid out again all the same
}

TEST_F(SlaveWindowTest, BadExtensionsChangeNothing) {
  TMDIChild* pSlave = pNewSlave();
  pSlave->vSetExtensions("1FF");
  pSlave->Ext1->pGetPort("DI1")->vSetValue(1);
  // Setting up 1FF has already reached the route list; those entries are dropped so that the later
  // check sees only calls made by the bad texts.
  routes.removals.clear();
  // One wrong letter, too short, too long, empty, and a blank in the middle. The text must be
  // checked as a whole before anything is touched, since 12G begins with two valid digits.
  for (const char* pszText : {"12G", "12", "1234", "", "1 F"}) {
    try {
      pSlave->vSetExtensions(pszText);
      // Reached only if no exception came. The failure is not fatal, so the remaining texts are
      // still tried.
      ADD_FAILURE() << "accepted " << pszText;
    } catch (const Exception& error) {
      EXPECT_NE(error.Message.find("Invalid HexString"), String::npos);
    }
  }
  EXPECT_TRUE(routes.removals.empty());
  EXPECT_EQ(pSlave->strGetExtensions(), "1FF");
  EXPECT_EQ(pSlave->Ext1->pGetPort("DI1")->u32GetPortValue(), 1u);
}

TEST_F(SlaveWindowTest, BaseTypeDecidesTheSendButton) {
  TMDIChild* pSlave = pNewSlave();
  // The type is set on the base frame, not on the window, so the window has to follow a change
  // made in its module.
  pSlave->Ext0->vSetDeviceType(4);
  EXPECT_EQ(pSlave->SendAnalogDataButton->Caption(), "Send Counter Data");
  pSlave->Ext0->vSetDeviceType(5);
  EXPECT_FALSE(pSlave->SendAnalogDataButton->Visible());
  EXPECT_EQ(pSlave->ManualUpdateButton->Top(), 145);
  EXPECT_EQ(pSlave->Height(), 212);
}

TEST_F(SlaveWindowTest, ClosingALocalSlaveAsksFirst) {
  TMDIChild* pSlave = pNewSlave();
  std::vector<TMDIChild*> closed;
  pSlave->OnSlaveClosed = [&](TMDIChild* pWindow) { closed.push_back(pWindow); };
  // The first round answers No and must leave the window fully usable; the second answers Yes.
  recorder.vQueueAnswer(mrNo);
  pSlave->Close();
  Application->ProcessMessages();
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{"Are you sure you want to close slave?"});
  EXPECT_TRUE(closed.empty());
  // Fatal on purpose: if the window were gone, the next line would read through a dangling
  // pointer.
  ASSERT_EQ(mainForm.MDIChildCount(), 1);
  EXPECT_TRUE(pSlave->Visible());

  recorder.vQueueAnswer(mrYes);
  pSlave->Close();
  Application->ProcessMessages();
  // The pointer is only compared, not followed, because the window no longer exists here.
  EXPECT_EQ(closed, std::vector<TMDIChild*>{pSlave});
  EXPECT_EQ(mainForm.MDIChildCount(), 0);
}

TEST_F(SlaveWindowTest, ARemoteSlaveClosesOnlyForTheMainWindow) {
  TMDIChild* pSlave = pNewSlave();
  pSlave->vSetRemote(1);
  int iClosed = 0;
  pSlave->OnSlaveClosed = [&](TMDIChild*) { ++iClosed; };
  pSlave->Close();
  Application->ProcessMessages();
  EXPECT_EQ(recorder.GetTexts(), std::vector<String>{"Cannot close remote slave!"});
  EXPECT_EQ(mainForm.MDIChildCount(), 1);
  // With this flag set, a remote slave closes without a question or a refusal. The recorder still
  // holds just the one text from the first attempt.
  pSlave->vSetClosedByMainWindow(1);
  pSlave->Close();
  Application->ProcessMessages();
  EXPECT_EQ(recorder.GetTexts().size(), 1u);
  EXPECT_EQ(iClosed, 1);
  EXPECT_EQ(mainForm.MDIChildCount(), 0);
}

TEST_F(SlaveWindowTest, NameCaptionAndChangeCallback) {
  TMDIChild* pSlave = pNewSlave();
  std::vector<TMDIChild*> changes;
  pSlave->OnSlaveChanged = [&](TMDIChild* pWindow) { changes.push_back(pWindow); };
  pSlave->vSetName("Pump house");
  // Setting the same name again must not report a change, so the count stays at one.
  pSlave->vSetName("Pump house");
  EXPECT_EQ(pSlave->Caption(), "Pump house");
  EXPECT_EQ(changes.size(), 1u);
  // Ext3 is absent, yet its ports carry the new slave name too, as the read-only state reaches the
  // hidden Ext2 further down.
  EXPECT_EQ(pSlave->Ext3->pGetPort("AI1")->strSlaveName, "Pump house");
  pSlave->vSetHostProgramId("A1B2");
  pSlave->vSetRemote(1);
  EXPECT_EQ(pSlave->Caption(), "Pump house [remote on A1B2]");
  EXPECT_TRUE(pSlave->BorderIcons().Empty());
  pSlave->vSetReadOnly(1);
  EXPECT_EQ(pSlave->Caption(), "Pump house [remote on A1B2] [read only]");
  EXPECT_TRUE(pSlave->Ext2->pGetPort("DO1")->bGetReadOnly());
  // A relabelled port changes the module, and so the slave.
  pSlave->Ext0->pGetPort("DO1")->vSetLabel("Valve");
  // One report came from the name and one from the label. The host ID, remote and read-only
  // setters in between add none.
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(SlaveWindowTest, AddressesComeFromTheUsedList) {
  addresses.vAddSID(1);
  addresses.vAddSID(2);
  TMDIChild* pSlave = pNewSlave();
  // Address 0 asks for a free one: with 1 and 2 in the list the slave gets 3.
  pSlave->vSetAddress(0);
  EXPECT_EQ(pSlave->u32GetAddress(), 3u);
  EXPECT_EQ(pSlave->StatusBar->Panels()->Items(2)->Text(), "3");
  // Moving to 9 gives 3 back to the list, so another slave can take it.
  pSlave->vSetAddress(9);
  EXPECT_FALSE(addresses.bContainsSID(3));
  EXPECT_TRUE(addresses.bContainsSID(9));
  pSlave->vSetRemote(1);
  // A remote slave takes the address it is told without entering it in this program's list.
  pSlave->vSetAddress(40);
  EXPECT_EQ(pSlave->u32GetAddress(), 40u);
  EXPECT_FALSE(addresses.bContainsSID(40));
}

TEST_F(SlaveWindowTest, StatusBarAndConnectionState) {
  TMDIChild* pSlave = pNewSlave();
  // The connection type counts from zero, so 2 names ComPort3.
  pSlave->vSetConnectionType(2);
  EXPECT_EQ(pSlave->strGetConnectionName(), "ComPort3");
  EXPECT_EQ(pSlave->StatusBar->Panels()->Items(3)->Text(), "ComPort3");
  EXPECT_FALSE(pSlave->bIsConnected());
  EXPECT_EQ(pSlave->OperationLed->tdGetOFFColor(), clSilver);
  pSlave->vSetRemote(1);
  pSlave->vSetHostAddress("127.0.0.1");
  // For a remote slave the connected state is the one set here, and the status bar shows the host
  // address in place of the COM port.
  pSlave->vSetRemoteConnected(1);
  EXPECT_TRUE(pSlave->bIsConnected());
  EXPECT_EQ(pSlave->StatusBar->Panels()->Items(3)->Text(), "127.0.0.1");
  EXPECT_EQ(pSlave->StatusBar->Panels()->Items(4)->Text(), "Connected");
  EXPECT_EQ(pSlave->OperationLed->tdGetOFFColor(), clLime);
}

TEST_F(SlaveWindowTest, AlarmSettingsComeFromTheSettingsTree) {
  TMDIChild* pSlave = pNewSlave();
  TXMLFile settings;
  pSlave->vSetSettings(&settings);
  pSlave->vReadAlarmSettings();
  EXPECT_EQ(pSlave->u32GetLostConnectionLimit(), 0u);  // no ALARM section: unchanged
  // An ALARM section without attributes is enough to bring in the defaults 1, 10 and 0.
  TXMLNode* pAlarm = settings.AddNode("ALARM");
  pSlave->vReadAlarmSettings();
  EXPECT_EQ(pSlave->u32GetLostConnectionLimit(), 1u);
  EXPECT_EQ(pSlave->u32GetLostConnectionTime(), 10u);
  EXPECT_EQ(pSlave->u8GetLostConnectionEnabled(), 0);
  pAlarm->AddAttribute("LOST_CONNECTION_COUNT", "3");
  pAlarm->AddAttribute("LOST_CONNECTION_TIME", "x");
  // A number other than 0 or 1 is stored as plain 1, while the unreadable time above leaves 10 in
  // place.
  pAlarm->AddAttribute("LOST_CONNECTION_ENABLED", "2");
  pSlave->vReadAlarmSettings();
  EXPECT_EQ(pSlave->u32GetLostConnectionLimit(), 3u);
  EXPECT_EQ(pSlave->u32GetLostConnectionTime(), 10u);
  EXPECT_EQ(pSlave->u8GetLostConnectionEnabled(), 1);
}

TEST_F(SlaveWindowTest, IdsPortsAndCollectorsOverThePresentModules) {
  TMDIChild* pSlave = pNewSlave();
  // The host ID has to be set before the IDs are generated, as it forms the first four of the
  // eight characters.
  pSlave->vSetHostProgramId("A1B2");
  pSlave->vGenerateIds();
  EXPECT_EQ(pSlave->strGetSlaveId().size(), 8u);
  EXPECT_EQ(pSlave->strGetSlaveId().substr(0, 4), "A1B2");
  // One ID for the slave itself plus one for each port of all four modules, absent extensions
  // included.
  EXPECT_EQ(ids.Count(), 1 + 4 * static_cast<int>(TSlaveFrame::PORT_COUNT));

  pSlave->vSetExtensions("F2F");
  const String strExtensionPort = pSlave->Ext1->pGetPort("DI5")->strId;
  EXPECT_EQ(pSlave->pGetPortById(strExtensionPort), pSlave->Ext1->pGetPort("DI5"));
  EXPECT_EQ(pSlave->strGetPortDescription(strExtensionPort), "Extension 1->Digital Input 5");
  EXPECT_EQ(pSlave->strGetPortDescription(pSlave->Ext0->pGetPort("AI1")->strId), "Analog Input 1");
  EXPECT_TRUE(pSlave->bSetPortRouted(strExtensionPort, true, "route"));
  // The port has an ID, but Ext2 is absent after F2F, so routing it is refused and the routed
  // count stays at one.
  EXPECT_FALSE(pSlave->bSetPortRouted(pSlave->Ext2->pGetPort("DI1")->strId, true, "route"));
  EXPECT_EQ(pSlave->u32GetRoutedInputCount(), 1u);
  pSlave->vSetPortValueById(strExtensionPort, 1);
  EXPECT_EQ(pSlave->u32GetPortValueById(strExtensionPort), 1u);
  EXPECT_EQ(pSlave->u32GetPortValueById("unknown"), 0u);

  TVexonPortList inputs("Inputs");
  // The ports belong to the window's frames; an owning list would delete them when it goes out of
  // scope.
  inputs.vSetOwnsObjects(false);
  pSlave->vCollectInputPorts(&inputs, 1);
  EXPECT_EQ(inputs.u32GetCount(), 6u + 6u);  // base unit, then the digital extension
  TVexonPortList free("Free");
  free.vSetOwnsObjects(false);
  // An automated input is no longer free: 12 inputs less DI1 leave 11.
  pSlave->Ext0->pGetPort("DI1")->vSetAutomated(true);
  pSlave->vCollectFreeInputPorts(&free, 1);
  EXPECT_EQ(free.u32GetCount(), 11u);
  EXPECT_FALSE(free.bContainsId(pSlave->Ext0->pGetPort("DI1")->strId));

  pSlave->vSetRemote(1);
  TVexonPortList remote("Remote");
  remote.vSetOwnsObjects(false);
  // With 1 as second argument a remote slave contributes nothing; with 0 all 12 inputs come, the
  // automated DI1 among them.
  pSlave->vCollectInputPorts(&remote, 1);
  EXPECT_EQ(remote.u32GetCount(), 0u);
  pSlave->vCollectInputPorts(&remote, 0);
  EXPECT_EQ(remote.u32GetCount(), 12u);
  pSlave->vCollectPorts(&remote, 0);
  EXPECT_EQ(remote.u32GetCount(), 12u);

  pSlave->vReleaseIds();
  EXPECT_EQ(ids.Count(), 0);
}

TEST_F(SlaveWindowTest, InputValuesReachThePortEventCallback) {
  TMDIChild* pSlave = pNewSlave();
  pSlave->vSetExtensions("1FF");
  std::vector<TVexonPort*> events;
  pSlave->OnPortEvent = [&](TMDIChild* pWindow, TVexonPort* pPort) {
    EXPECT_EQ(pWindow, pSlave);
    events.push_back(pPort);
  };
  pSlave->Ext1->vDecodePortData("1294CE4");
  EXPECT_EQ(events.size(), 6u);  // every input value stored, changed or not
  EXPECT_EQ(events[0], pSlave->Ext1->pGetPort("DI1"));
}

TEST_F(SlaveWindowTest, TheUnitConversionWindowFollowsTheSlaveWindows) {
  TUnitConversion window(nullptr);
  // The global pointer is set before the slave window is made, because the new window binds itself
  // to it.
  UnitConversion = &window;
  EXPECT_EQ(window.Caption(), "Unit Conversion Setup");
  TMDIChild* pSlave = pNewSlave();
  EXPECT_EQ(window.pGetSlave(), pSlave);
  EXPECT_EQ(window.pGetModule(2), pSlave->Ext2);
  delete pSlave;
  EXPECT_EQ(window.pGetSlave(), nullptr);
  // The window is a local of this test; without the reset the global would point to a destroyed
  // object in later tests.
  UnitConversion = nullptr;
}

}  // namespace
