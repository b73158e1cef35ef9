// The slave window's SLAVE node: both attribute orders, round trips of a
// slave with its modules, the readers' edge cases, and the check that keeps
// a bad node from changing anything.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "foundation/Tsidlist.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StringList.h"
#include "slaves/Routelistinterface.h"
#include "slaves/TSlave.h"
#include "tests/components/PinnedFont.h"

namespace {

class TNoRoutes : public TRouteListInterface {
 public:
  void vRemoveRoutesOfPorts(TStrings*) override {}
  bool bGetForceSendRouteData() const override { return false; }
  void vForwardPorts(TVexonPortList*) override {}
};

// Keeps the stored order, so comparing the result with a list checks the order and shows extra or
// missing names too.
std::vector<String> AttributeNames(const TXMLNode& node) {
  std::vector<String> names;
  for (std::uint32_t i = 0; i < node.u32GetAttributeCount(); ++i) names.push_back(node.pGetAttribute(i)->strName);
  return names;
}

std::vector<String> ChildNames(const TXMLNode& node) {
  std::vector<String> names;
  for (std::uint32_t i = 0; i < node.u32GetNodeCount(); ++i) names.push_back(node.pGetNode(i)->strName);
  return names;
}

// The true makes a key that is not there yet, which the cases need for keys the writer leaves out,
// such as LOST_CONNECTION_COUNT.
void vSet(TXMLNode* pNode, const String& strKey, const String& strValue) {
  pNode->GetAttribute(strKey, true)->vSetValue(strValue);
}

// Attributes are deleted by position, so the name is looked up first. A node without the key stays
// as it is.
void vRemove(TXMLNode* pNode, const String& strKey) {
  for (std::uint32_t i = 0; i < pNode->u32GetAttributeCount(); ++i) {
    if (pNode->pGetAttribute(i)->strName == strKey) pNode->pGetAttributes()->bDelete(i);
  }
}

const std::vector<String> kModuleNames = {"EXTENSION_0", "EXTENSION_1", "EXTENSION_2", "EXTENSION_3"};

// Slaves of one test share the address list, the ID list and the settings tree, so a case that
// depends on free addresses or alarm settings has to arrange them itself.
class SlaveNodeTest : public ::testing::Test {
 protected:
  SlaveNodeTest() : recorder(*TMessageBoxRecorder::pGetInstalled()) {
    vPinTestFont();
    mainForm.SetFormStyle(fsMDIForm);
    mainForm.SetBounds(0, 0, 1600, 900);
  }

  // Leaves address, name and IDs unset, so the tests can see what reading a node brings in.
  TMDIChild* pNewSlave() {
    auto* pSlave = new TMDIChild(&mainForm, 10, 20, 1);
    pSlave->vSetRouteList(&routes);
    pSlave->vSetUsedAddressList(&addresses);
    pSlave->vSetIdList(&ids);
    pSlave->vSetSettings(&settings);
    return pSlave;
  }

  // A local slave with something in every field the node carries.
  TMDIChild* pConfiguredSlave() {
    TMDIChild* pSlave = pNewSlave();
    // vGenerateIds builds on the host program ID, which therefore comes first.
    pSlave->vSetHostProgramId("AB12");
    pSlave->vGenerateIds();
    pSlave->vSetName("Tank 3");
    pSlave->vSetAddress(9);
    // The three characters are for Ext1 to Ext3: 1 makes type 2, 2 makes type 3 and F stands for
    // no module. This comes before the port values below, because setting a device type clears
    // them.
    pSlave->vSetExtensions("12F");
    pSlave->vSetConnectionType(3);
    TTimeOfDay time;
    time.vSetTime(0, 1, 30);
    pSlave->vSetUpdateTime(time);
    pSlave->vSetSafeModeType(2);
    time.vSetTime(0, 20, 0);
    pSlave->vSetSafeModeTime(time);
    pSlave->Ext0->pGetPort("DO2")->vSetValue(1);
    pSlave->Ext0->vSetSafeModeSettings("A294CE4");
    pSlave->Ext1->pGetPort("AI1")->vSetLabel("Level");
    pSlave->Ext1->pGetPort("AI1")->vSetUnit("m");
    pSlave->Ext1->pGetPort("AI1")->vSetMaxValue(4.5);
    pSlave->Ext2->pGetPort("DO6")->vSetValue(1);
    return pSlave;
  }

  // Written with the IDs, so that one comparison of texts covers the window, its modules and their
  // IDs.
  static String strFileForm(const TMDIChild* pSlave) {
    TXMLNode node("SLAVE");
    pSlave->vWriteSettings(&node, 1);
    return node.strGetAsText();
  }

  TMessageBoxRecorder& recorder;
  TForm mainForm{nullptr};
  TNoRoutes routes;
  TSIDList addresses;
  TStringList ids;
  TXMLFile settings;
};

TEST_F(SlaveNodeTest, FileFormWritesItsAttributesInOrder) {
  TMDIChild* pSlave = pConfiguredSlave();
  TXMLNode node("SLAVE");
  pSlave->vWriteSettings(&node, 1);
  EXPECT_EQ(AttributeNames(node),
            (std::vector<String>{"LEFT", "TOP", "LAYOUT", "SLAVE_ID", "SLAVE_ADDRESS", "UPDATE_TIME",
                                 "SLAVE_UPDATE_MODE", "NAME", "EXTENSIONS", "CONNECTION_TYPE", "SAFE_MODE_TYPE",
                                 "SAFE_MODE_TIME"}));
  EXPECT_EQ(ChildNames(node), kModuleNames);
  const std::vector<std::pair<const char*, const char*>> values = {
      {"LEFT", "10"},         {"TOP", "20"},           {"LAYOUT", "1"},         {"SLAVE_ADDRESS", "9"},
      {"UPDATE_TIME", "00:01:30"}, {"SLAVE_UPDATE_MODE", "1"}, {"NAME", "Tank 3"}, {"EXTENSIONS", "12F"},
      {"CONNECTION_TYPE", "3"}, {"SAFE_MODE_TYPE", "2"}, {"SAFE_MODE_TIME", "00:20:00"}};
  // A missing key would read as "?", which none of the expected values is.
  for (const auto& [pszKey, pszValue] : values) EXPECT_EQ(node.strGetAttributeValue(pszKey, "?"), pszValue) << pszKey;
  EXPECT_EQ(node.strGetAttributeValue("SLAVE_ID", ""), pSlave->strGetSlaveId());
  EXPECT_EQ(pSlave->strGetSlaveId().substr(0, 4), "AB12");
  // With IDs the modules carry their port IDs; without, they do not.
  EXPECT_EQ(node.GetNode("EXTENSION_1")->strGetAttributeValue("PORT_ID_LIST", "").substr(0, 8),
            pSlave->strGetSlaveId());
  TXMLNode withoutIds("SLAVE");
  pSlave->vWriteSettings(&withoutIds, 0);
  for (std::uint32_t n = 0; n < 4; ++n) EXPECT_EQ(withoutIds.pGetNode(n)->GetAttribute("PORT_ID_LIST"), nullptr);
}

TEST_F(SlaveNodeTest, NetworkFormWritesItsAttributesInOrder) {
  TMDIChild* pSlave = pConfiguredSlave();
  // Reported before writing, as SLAVE_ALARM carries the error state at that moment.
  pSlave->vReportRequestError(2);
  TXMLNode node("SLAVE");
  pSlave->vWriteNetworkSettings(&node);
  // Compared with the file form, this one adds PROGRAM_ID after LAYOUT, and SLAVE_ALARM and
  // CONNECTION_STATE at the end.
  EXPECT_EQ(AttributeNames(node),
            (std::vector<String>{"LEFT", "TOP", "LAYOUT", "PROGRAM_ID", "SLAVE_ID", "SLAVE_ADDRESS", "UPDATE_TIME",
                                 "SLAVE_UPDATE_MODE", "NAME", "EXTENSIONS", "CONNECTION_TYPE", "SAFE_MODE_TYPE",
                                 "SAFE_MODE_TIME", "SLAVE_ALARM", "CONNECTION_STATE"}));
  EXPECT_EQ(ChildNames(node), kModuleNames);
  EXPECT_EQ(node.strGetAttributeValue("PROGRAM_ID", ""), "AB12");
  EXPECT_EQ(node.strGetAttributeValue("SLAVE_ALARM", ""), "2");
  EXPECT_EQ(node.strGetAttributeValue("CONNECTION_STATE", ""), "0");
  // The network form's ports carry their IDs and routing.
  TXMLNode* pAi1 = node.GetNode("EXTENSION_1")->GetNode("AI1");
  ASSERT_NE(pAi1, nullptr);
  EXPECT_EQ(pAi1->strGetAttributeValue("ID", ""), pSlave->Ext1->pGetPort("AI1")->strId);
  EXPECT_EQ(pAi1->strGetAttributeValue("ROUTED", ""), "0");
  EXPECT_EQ(pSlave->strBuildSlaveXml(), node.strGetAsText());
}

// The file form stores the caption, the network form the name: they differ
// for a remote slave.
TEST_F(SlaveNodeTest, FileFormNamesTheCaptionNetworkFormTheName) {
  TMDIChild* pSlave = pNewSlave();
  pSlave->vSetName("Pump");
  // The caption of a remote slave is put together from the name and the host program ID, so both
  // are set.
  pSlave->vSetHostProgramId("C0DE");
  pSlave->vSetRemote(1);
  pSlave->vSetRemoteConnected(1);
  TXMLNode file("SLAVE");
  pSlave->vWriteSettings(&file, 0);
  TXMLNode network("SLAVE");
  pSlave->vWriteNetworkSettings(&network);
  EXPECT_EQ(file.strGetAttributeValue("NAME", ""), "Pump [remote on C0DE]");
  EXPECT_EQ(network.strGetAttributeValue("NAME", ""), "Pump");
  EXPECT_EQ(network.strGetAttributeValue("CONNECTION_STATE", ""), "1");
}

TEST_F(SlaveNodeTest, FileFormRoundTripKeepsSlaveModulesAndIds) {
  TMDIChild* pSource = pConfiguredSlave();
  TXMLNode node("SLAVE");
  pSource->vWriteSettings(&node, 1);

  TMDIChild* pCopy = pNewSlave();
  // The last argument takes the IDs over. The equal texts also mean that the copy got address 9,
  // although pSource holds it in the shared list: with 0 as apply mode an address in use is not
  // replaced.
  pCopy->vReadSettings(&node, 0, 1);
  EXPECT_EQ(strFileForm(pCopy), strFileForm(pSource));
  EXPECT_EQ(pCopy->Caption(), "Tank 3");
  EXPECT_EQ(pCopy->Ext1->u8GetDeviceType(), 2);
  EXPECT_EQ(pCopy->Ext2->u8GetDeviceType(), 3);
  EXPECT_EQ(pCopy->Ext1->pGetPort("AI1")->strGetLabel(), "Level");
  EXPECT_EQ(pCopy->Ext2->pGetPort("DO6")->u32GetPortValue(), 1u);
  EXPECT_EQ(pCopy->UpdateTimer->Interval(), 90000u);
  EXPECT_GE(ids.IndexOf(pSource->strGetSlaveId()), 0);

  // Without IDs the window keeps its own.
  TMDIChild* pOther = pNewSlave();
  pOther->vSetHostProgramId("AB12");
  pOther->vGenerateIds();
  const String strOwnId = pOther->strGetSlaveId();
  const String strOwnPortId = pOther->Ext1->pGetPort("AI1")->strId;
  TXMLNode withoutIds("SLAVE");
  pSource->vWriteSettings(&withoutIds, 0);
  // Labels and settings come in, but with no IDs in the node and 0 for reading them the window's
  // own must stay.
  pOther->vReadSettings(&withoutIds, 0, 0);
  EXPECT_EQ(pOther->strGetSlaveId(), strOwnId);
  EXPECT_EQ(pOther->Ext1->pGetPort("AI1")->strId, strOwnPortId);
  EXPECT_EQ(pOther->Ext1->pGetPort("AI1")->strGetLabel(), "Level");
}

TEST_F(SlaveNodeTest, NetworkFormRoundTripMirrorsTheHostsSlave) {
  TMDIChild* pSource = pConfiguredSlave();
  // Routed before the text is built, so the mirror has a routing to pick up.
  pSource->Ext1->bSetPortRouted(pSource->Ext1->pGetPort("AI1")->strId, true, "to Tank 4");
  const String strText = pSource->strBuildSlaveXml();
  TXMLFile tree;
  tree.vSetAsText(strText);
  ASSERT_NE(tree["SLAVE"], nullptr);

  TMDIChild* pRemote = pNewSlave();
  // Set before reading, since the reader treats local and remote windows differently, for instance
  // with SLAVE_ALARM.
  pRemote->vSetRemote(1);
  pRemote->vReadNetworkSettings(tree["SLAVE"]);
  // Writing the mirror gives the host's text again, character for character, so PROGRAM_ID, IDs
  // and routing all came through.
  EXPECT_EQ(pRemote->strBuildSlaveXml(), strText);
  EXPECT_EQ(pRemote->Caption(), "Tank 3 [remote on AB12]");
  EXPECT_TRUE(pRemote->Ext1->pGetPort("AI1")->bGetRouted());
  EXPECT_EQ(pRemote->Ext1->pGetPort("AI1")->strId, pSource->Ext1->pGetPort("AI1")->strId);
}

// Each case reads a node written by a configured slave, changed as the case
// says, into a fresh window prepared as the case says.
struct TReaderCase {
  const char* pszName;
  bool bNetwork;
  std::function<void(TXMLNode*)> change;
  std::function<void(TMDIChild*)> prepare;
  // These two go to vReadSettings; the network reader has no such arguments, so its cases leave
  // them at 0.
  std::uint8_t u8ApplyMode;
  std::uint8_t u8ReadId;
  std::function<void(TMDIChild*)> expect;
};

TEST_F(SlaveNodeTest, ReaderEdgeCases) {
  // The node says 00:01:30, so seven seconds left after reading show that the window's own time
  // was kept.
  auto setTime = [](TMDIChild* p) {
    TTimeOfDay time;
    time.vSetTime(0, 0, 7);
    p->vSetUpdateTime(time);
  };
  // Brings the window to 4 and 20 first, so a case can tell kept values from read ones.
  auto alarmSettings = [this](TMDIChild* p) {
    TXMLNode* pAlarm = settings.GetNode("ALARM", true);
    vSet(pAlarm, "LOST_CONNECTION_COUNT", "4");
    vSet(pAlarm, "LOST_CONNECTION_TIME", "20");
    p->vReadAlarmSettings();
  };
  // Generic, so that it fits the steps taking a node as well as those taking a window.
  auto none = [](auto*) {};
  const std::vector<TReaderCase> cases = {
      {"UPDATE_TIME empty keeps the time", false, [](TXMLNode* n) { vSet(n, "UPDATE_TIME", ""); }, setTime, 0, 0,
       [](TMDIChild* p) { EXPECT_EQ(p->GetUpdateTime().strGetTime(), "00:00:07"); }},
      {"UPDATE_TIME 0 keeps the time", false, [](TXMLNode* n) { vSet(n, "UPDATE_TIME", "0"); }, setTime, 0, 0,
       [](TMDIChild* p) { EXPECT_EQ(p->GetUpdateTime().strGetTime(), "00:00:07"); }},
      {"UPDATE_TIME sets the poll interval", false, [](TXMLNode* n) { vSet(n, "UPDATE_TIME", "1:2:3"); }, none, 0, 0,
       [](TMDIChild* p) {
         EXPECT_EQ(p->GetUpdateTime().strGetTime(), "01:02:03");
         // 1 hour, 2 minutes and 3 seconds are 3600 + 120 + 3 = 3723 seconds, and the timer counts
         // milliseconds.
         EXPECT_EQ(p->UpdateTimer->Interval(), 3723000u);
       }},
      {"no LOST_CONNECTION keys keep the window's", false, none, alarmSettings, 0, 0,
       [](TMDIChild* p) {
         EXPECT_EQ(p->u32GetLostConnectionLimit(), 4u);
         EXPECT_EQ(p->u32GetLostConnectionTime(), 20u);
       }},
      {"LOST_CONNECTION keys are read though never written", false,
       [](TXMLNode* n) {
         vSet(n, "LOST_CONNECTION_COUNT", "7");
         vSet(n, "LOST_CONNECTION_TIME", "30");
       },
       alarmSettings, 0, 0,
       [](TMDIChild* p) {
         EXPECT_EQ(p->u32GetLostConnectionLimit(), 7u);
         EXPECT_EQ(p->u32GetLostConnectionTime(), 30u);
       }},
      {"Auto with the slot closed stays Manual", false, [](TXMLNode* n) { vSet(n, "SLAVE_UPDATE_MODE", "0"); }, none,
       1, 0, [](TMDIChild* p) { EXPECT_EQ(p->u8GetUpdateMode(), 1); }},
      {"read ID 0 keeps the SLAVE_ID", false, none, none, 0, 0,
       [](TMDIChild* p) { EXPECT_EQ(p->strGetSlaveId(), ""); }},
      {"address 0 takes the first free one", false, [](TXMLNode* n) { vSet(n, "SLAVE_ADDRESS", "0"); }, none, 0, 0,
       [this](TMDIChild* p) {
         // The list was emptied before the case, so the lowest address is free.
         EXPECT_EQ(p->u32GetAddress(), 1u);
         EXPECT_TRUE(addresses.bContainsSID(1));
       }},
      {"a missing module node keeps the module", false,
       [](TXMLNode* n) { n->pGetNodes()->bDelete(2); },
       [](TMDIChild* p) {
         // The window has the node's extensions already and a label of its own; only EXTENSION_2,
         // the node at index 2, is cut out.
         p->vSetExtensions("12F");
         p->Ext2->pGetPort("DI1")->vSetLabel("Kept");
       },
       0, 0,
       [](TMDIChild* p) { EXPECT_EQ(p->Ext2->pGetPort("DI1")->strGetLabel(), "Kept"); }},
      {"a remote window skips SLAVE_ALARM", true, [](TXMLNode* n) { vSet(n, "SLAVE_ALARM", "2"); },
       [](TMDIChild* p) { p->vSetRemote(1); }, 0, 0, [](TMDIChild* p) { EXPECT_EQ(p->u8GetErrorState(), 0); }},
      {"a local window takes SLAVE_ALARM", true, [](TXMLNode* n) { vSet(n, "SLAVE_ALARM", "2"); }, none, 0, 0,
       [](TMDIChild* p) { EXPECT_EQ(p->u8GetErrorState(), 2); }},
      {"CONNECTION_STATE other than 0 connects", true, [](TXMLNode* n) { vSet(n, "CONNECTION_STATE", "5"); },
       [](TMDIChild* p) { p->vSetRemote(1); }, 0, 0,
       [](TMDIChild* p) {
         // The 5 is not kept as it is: the window holds 1 for connected.
         EXPECT_EQ(p->u8GetRemoteConnected(), 1);
         EXPECT_EQ(p->StatusBar->Panels()->Items(4)->Text(), "Connected");
       }},
      {"the network form's mode needs no open slot", true, [](TXMLNode* n) { vSet(n, "SLAVE_UPDATE_MODE", "2"); },
       [](TMDIChild* p) { p->vSetRemote(1); }, 0, 0, [](TMDIChild* p) { EXPECT_EQ(p->u8GetUpdateMode(), 2); }},
  };
  TMDIChild* pSource = pConfiguredSlave();
  for (const TReaderCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Clears address 9 of the source and those of earlier targets, so that no case depends on the
    // ones before it.
    addresses = TSIDList();
    TXMLNode node("SLAVE");
    if (c.bNetwork) {
      pSource->vWriteNetworkSettings(&node);
    } else {
      pSource->vWriteSettings(&node, 1);
    }
    // The node is changed after writing and the window prepared before reading, so each case meets
    // a full node and a window in a known state.
    c.change(&node);
    TMDIChild* pTarget = pNewSlave();
    c.prepare(pTarget);
    if (c.bNetwork) {
      pTarget->vReadNetworkSettings(&node);
    } else {
      pTarget->vReadSettings(&node, c.u8ApplyMode, c.u8ReadId);
    }
    c.expect(pTarget);
    pTarget->vSetClosedByMainWindow(1);
    pTarget->Close();
  }
  // None of the reads may open a message box, and the recorder is not reset between cases, so one
  // check covers them all.
  EXPECT_TRUE(recorder.GetTexts().empty());
}

// The check refuses a node before anything is applied: the reader throws
// and the window stays as it was.
TEST_F(SlaveNodeTest, CheckRefusesBadNodesWhole) {
  struct TCheckCase {
    const char* pszName;
    std::function<void(TXMLNode*)> change;
    bool bValid;
  };
  // The helpers return steps that run later, so they capture their arguments by value; a reference
  // would be dead by then.
  auto set = [](const char* pszKey, const char* pszValue) {
    return [=](TXMLNode* n) { vSet(n, pszKey, pszValue); };
  };
  auto remove = [](const char* pszKey) { return [=](TXMLNode* n) { vRemove(n, pszKey); }; };
  auto setModule = [](const char* pszModule, const char* pszKey, const char* pszValue) {
    return [=](TXMLNode* n) { vSet(n->GetNode(pszModule), pszKey, pszValue); };
  };
  // Numbers must be plain decimal digits within range, so a sign, a blank or a hex prefix is
  // refused. 4294967305 is 2^32 + 9 and would pass as address 9 if it wrapped round. A
  // lost-connection time of 4294967 seconds is 4294967000 milliseconds and still fits in 32 bits;
  // 4294968 does not. Extensions need exactly three characters. A missing mode or module node is
  // allowed, but a missing address, safe mode type, extensions text or device type is not.
  const std::vector<TCheckCase> cases = {
      {"as written", [](TXMLNode*) {}, true},
      {"address 127", set("SLAVE_ADDRESS", "127"), true},
      {"address 128", set("SLAVE_ADDRESS", "128"), false},
      {"address with a sign", set("SLAVE_ADDRESS", "+5"), false},
      {"address with a blank", set("SLAVE_ADDRESS", " 5"), false},
      {"address in hex", set("SLAVE_ADDRESS", "$5"), false},
      {"address empty", set("SLAVE_ADDRESS", ""), false},
      {"address missing", remove("SLAVE_ADDRESS"), false},
      {"address beyond 32 bits", set("SLAVE_ADDRESS", "4294967305"), false},
      {"mode 2", set("SLAVE_UPDATE_MODE", "2"), true},
      {"mode 3", set("SLAVE_UPDATE_MODE", "3"), false},
      {"mode missing", remove("SLAVE_UPDATE_MODE"), true},
      {"connection type 7", set("CONNECTION_TYPE", "7"), true},
      {"connection type 8", set("CONNECTION_TYPE", "8"), false},
      {"safe mode type 4", set("SAFE_MODE_TYPE", "4"), true},
      {"safe mode type 5", set("SAFE_MODE_TYPE", "5"), false},
      {"safe mode type missing", remove("SAFE_MODE_TYPE"), false},
      {"alarm 3", set("SLAVE_ALARM", "3"), true},
      {"alarm 4", set("SLAVE_ALARM", "4"), false},
      {"connection state not a number", set("CONNECTION_STATE", "yes"), false},
      {"lost-connection time 0", set("LOST_CONNECTION_TIME", "0"), false},
      {"lost-connection time 4294967", set("LOST_CONNECTION_TIME", "4294967"), true},
      {"lost-connection time 4294968", set("LOST_CONNECTION_TIME", "4294968"), false},
      {"lost-connection count not a number", set("LOST_CONNECTION_COUNT", "x"), false},
      {"extensions FFF", set("EXTENSIONS", "FFF"), true},
      {"extensions F2F", set("EXTENSIONS", "F2F"), true},
      {"extensions of two", set("EXTENSIONS", "1F"), false},
      {"extensions in lower case", set("EXTENSIONS", "1fF"), false},
      {"extensions of a hex digit no module has", set("EXTENSIONS", "3FF"), false},
      {"extensions missing", remove("EXTENSIONS"), false},
      {"update time empty", set("UPDATE_TIME", ""), true},
      {"update time 0", set("UPDATE_TIME", "0"), true},
      {"update time short fields", set("UPDATE_TIME", "1:2:3"), true},
      {"update time 24 hours", set("UPDATE_TIME", "24:00:00"), false},
      {"update time 60 seconds", set("UPDATE_TIME", "00:00:60"), false},
      {"update time no time", set("UPDATE_TIME", "ab:cd:ef"), false},
      {"update time two fields", set("UPDATE_TIME", "10:20"), false},
      {"safe mode time of three digits", set("SAFE_MODE_TIME", "100:00:00"), false},
      {"module without device type", [](TXMLNode* n) { vRemove(n->GetNode("EXTENSION_1"), "DEVICE_TYPE"); }, false},
      {"module device type 6", setModule("EXTENSION_3", "DEVICE_TYPE", "6"), false},
      {"module device type in hex", setModule("EXTENSION_0", "DEVICE_TYPE", "0x1"), false},
      {"port value no number",
       [](TXMLNode* n) { vSet(n->GetNode("EXTENSION_2")->GetNode("DI3"), "VALUE", "many"); }, false},
      {"port scale no number",
       [](TXMLNode* n) { vSet(n->GetNode("EXTENSION_1")->GetNode("AI1"), "MAX_VALUE", "1.2.3"); }, false},
      {"module node missing", [](TXMLNode* n) { n->pGetNodes()->bDelete(3); }, true},
  };
  TMDIChild* pSource = pConfiguredSlave();
  // Configured like the source, so the target has something in its fields that a partly applied
  // node could overwrite.
  TMDIChild* pTarget = pConfiguredSlave();
  pTarget->vSetName("Target");
  // A null node is refused, and a null error pointer is allowed when the reason is not wanted.
  EXPECT_FALSE(TMDIChild::bCheckSlaveNode(nullptr, nullptr));
  for (const TCheckCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Both forms go through the same check. vSet adds a key the form does not write, so
    // SLAVE_ALARM is checked in the file form too.
    for (bool bNetwork : {false, true}) {
      TXMLNode node("SLAVE");
      if (bNetwork) {
        pSource->vWriteNetworkSettings(&node);
      } else {
        pSource->vWriteSettings(&node, 0);
      }
      c.change(&node);
      // Starts non-empty, so a valid node passes only if the check clears the text.
      String strError = "unset";
      EXPECT_EQ(TMDIChild::bCheckSlaveNode(&node, &strError), c.bValid);
      EXPECT_EQ(strError.empty(), c.bValid) << strError;
      // Valid nodes are only checked, not read, so the target keeps its state for the cases that
      // follow.
      if (c.bValid) continue;
      const String strBefore = strFileForm(pTarget);
      // Called even though the check has failed: the readers have to refuse on their own, before
      // the first field changes.
      EXPECT_THROW(bNetwork ? pTarget->vReadNetworkSettings(&node) : pTarget->vReadSettings(&node, 1, 1),
                   EConvertError);
      EXPECT_EQ(strFileForm(pTarget), strBefore);
      EXPECT_EQ(pTarget->strGetName(), "Target");
    }
  }
}

}  // namespace
