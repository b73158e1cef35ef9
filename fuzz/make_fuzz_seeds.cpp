// Writes the seed corpus of every fuzz target: valid files, trees, frames
// and scripts made by the system's own writers, so that fuzzing starts from
// inputs the readers take whole. One folder per target under the given one
// (fuzz/corpus in the repository); files there are replaced.
//
//   make_fuzz_seeds CORPUS_DIR
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "automation/Tactionitem.h"
#include "comm/Tnetportframe.h"
#include "comm/Vexonprotocoldatapacket.h"
#include "components/Drawpanel.h"
#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"
#include "foundation/TimeOfDay.h"
#include "foundation/Protector.h"
#include "foundation/Tcompressor.h"
#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/FileDialogRecorder.h"
#include "platform/Graphics.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/SysUtils.h"
#include "shell/Channelplan.h"
#include "shell/Main.h"
#include "slaves/TSlave.h"
#include "slaves/Tslaveframe.h"
#include "tools/DemoDesk.h"

namespace {

std::filesystem::path corpus;

void vWrite(const char* pszTarget, const std::string& strName, const std::string& strBytes) {
  const std::filesystem::path dir = corpus / pszTarget;
  std::filesystem::create_directories(dir);
  std::ofstream file(dir / strName, std::ios::binary | std::ios::trunc);
  file.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
}

std::string strRead(const std::string& strPath) {
  std::ifstream file(strPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string strByte(int iValue) { return std::string(1, static_cast<char>(iValue)); }

// A device packet's text (with its CRC) as the line carries it.
String strPacket(std::uint8_t u8Type, std::uint32_t u32First, std::uint32_t u32Second, const String& strTypes = "",
                 const String& strValues = "") {
  TVexonProtocolDataPacket record;
  record.vSetPacketType(u8Type);
  record.vSetSlaveAddress(u32First);
  record.vSetMasterAddress(u32Second);
  if (!strTypes.empty()) record.vSetPortTypesFromText(strTypes);
  if (!strValues.empty()) record.vParsePortValues(strValues);
  return record.strBuildPacketText();
}

String strFramed(const String& strText) { return "\x02" + strText + "\x03"; }

String strTreeText(const std::function<void(TXMLFile&)>& build) {
  TXMLFile tree;
  build(tree);
  return tree.strGetAsText();
}

// The window's SLAVE node in its file form.
String strSlaveNode(const TMDIChild& slave) {
  return strTreeText([&](TXMLFile& tree) { slave.vWriteSettings(tree.AddNode("SLAVE"), 1); });
}

void vSerialSeeds() {
  // Script steps: 0 request, 1 wait for the write, 2 raw bytes, 3 framed with CRC.
  const auto request = [](int iSlave, int iKind) { return strByte(0) + strByte(iSlave + 5 * iKind); };
  const auto raw = [](const String& strBytes) { return strByte(2) + strByte(static_cast<int>(strBytes.size())) + strBytes; };
  const String strAck = raw(strFramed(strPacket(vptACK, 0, 1)));
  const String strNack = raw(strFramed(strPacket(vptNACK, 0, 1)));
  const String strSet = raw(strFramed(strPacket(vptSET, 0, 1, "FFF", "9294CE4")));
  // A read acknowledged and answered; a write acknowledged; a refusal.
  vWrite("fuzz_serial_exchange", "read", strByte(0) + request(0, 1) + strByte(1) + strAck + strSet);
  vWrite("fuzz_serial_exchange", "write", strByte(0) + request(0, 0) + strByte(1) + strAck);
  vWrite("fuzz_serial_exchange", "refused", strByte(0) + request(0, 1) + strByte(1) + strNack);
  // With resends: the first attempt unanswered, then a stray answer of
  // slave 2 and the answer cut in two.
  const String strStray = raw(strFramed(strPacket(vptACK, 0, 2)));
  const String strFrame = strFramed(strPacket(vptACK, 0, 1));
  vWrite("fuzz_serial_exchange", "resend", strByte(3) + request(0, 1) + strByte(1) + strByte(1) + strStray +
                                                raw(strFrame.substr(0, 5)) + raw(strFrame.substr(5)) + strSet);
}

// Cuts each module node (EXTENSION_n) in the list, at any depth, to the
// first port of each kind (DO, DI, AO, AI, CO, CI).
void vCutModules(TXMLNodes& nodes) {
  for (std::uint32_t i = 0; i < nodes.u32GetCount(); ++i) {
    TXMLNodes& children = *nodes.pGetItem(i)->pGetNodes();
    if (nodes.pGetItem(i)->strName.rfind("EXTENSION_", 0) != 0) {
      vCutModules(children);
      continue;
    }
    std::set<String> kinds;
    for (std::uint32_t j = 0; j < children.u32GetCount();) {
      if (kinds.insert(children.pGetItem(j)->strName.substr(0, 2)).second) {
        ++j;
      } else {
        children.bDelete(j);
      }
    }
  }
}

// The tree text with every module cut to one port of each kind: every kind
// of node and line of the whole in a third of its size, since the targets
// that read modules and slaves cost by the byte.
String strOnePortOfEachKind(const String& strText) {
  TXMLFile tree;
  tree.vSetAsText(strText);
  vCutModules(*tree.pGetNodes());
  return tree.strGetAsText();
}

void vSlaveSeeds(TForm* pMainForm) {
  for (std::uint8_t u8Type = 1; u8Type <= 5; ++u8Type) {
    TMDIChild slave(pMainForm, 0, 0, 1);
    slave.Ext0->vSetDeviceType(u8Type);
    slave.vSetHostProgramId("AB12");
    slave.vGenerateIds();
    slave.vSetAddress(u8Type);
    slave.vSetName("Slave " + std::to_string(u8Type));
    // One of each form, of different types.
    const String strName = "type" + std::to_string(u8Type);
    if (u8Type == 1) vWrite("fuzz_slave_node", strName, strOnePortOfEachKind(strSlaveNode(slave)));
    if (u8Type == 5) vWrite("fuzz_slave_node", strName + "-network", strOnePortOfEachKind(slave.strBuildSlaveXml()));
    const String strModule = strTreeText([&](TXMLFile& tree) { slave.Ext0->vWriteSettings(tree.AddNode("EXTENSION_0"), 1); });
    // The parser costs by the byte and reads any node alike: one port's.
    if (u8Type == 1) {
      vWrite("fuzz_tree_parse", "port", strTreeText([&](TXMLFile& tree) {
               slave.Ext0->pGetPortList()->pGetItem(0)->vWriteXml(tree.AddNode(TSlaveFrame::PORT_IDENTIFIERS[0]));
             }));
    }
    // Types 1 and 4 with the writers on (byte / 6 odd).
    if (u8Type == 1 || u8Type == 4) {
      vWrite("fuzz_module_data", strName,
             strByte(6 + u8Type) + strOnePortOfEachKind(strModule) + '\0' + slave.Ext0->strGetOutputBits());
    }
  }
}

void vSlaveFileSeeds(TForm* pMainForm, const String& strDir) {
  TMDIChild slave(pMainForm, 0, 0, 1);
  slave.Ext0->vSetDeviceType(2);
  slave.vSetName("Well 2");
  const String strFile = strDir + "well.vxk";
  TFileDialogRecorder::pGetInstalled()->vQueueFile(strFile);
  slave.SaveSettingsMenuItemClick(nullptr);
  TProtector loader;
  loader.vSetUseFileID(true);
  loader.vSetFileID("Norva_Vexon_PC_Slave_File");
  loader.vSetKey(TMDIChild::strGetSlaveFileKey());
  loader.LoadFromFile(strFile);
  if (!loader.bGetValidKeyFile()) throw Exception("slave file does not open");
  // The identifier line the sealing adds is not the text's.
  vWrite("fuzz_slave_file", "sealed", strByte(1) + loader.strGetData());
  vWrite("fuzz_slave_file", "file", strByte(0) + strRead(strFile));
}

void vWorkspaceSeeds(const String& strDir) {
  MainForm->vSetProgramId("AB12");
  MainForm->vCreateSlaveWindow(4);
  const String strFile = strDir + "desk.vwp";
  MainForm->vSaveWorkspace(strFile);
  MainForm->WPLoader->LoadFromFile(strFile);
  const String strText = MainForm->WPLoader->strGetData();
  MainForm->WPLoader->Clear();
  if (strText.empty()) throw Exception("workspace does not open");
  vWrite("fuzz_workspace_load", "sealed", strByte(2) + strOnePortOfEachKind(strText));
  vWrite("fuzz_workspace_load", "file", strByte(0) + strRead(strFile));

  // A slave's update, as another PC announces it.
  const TMDIChild* pSlave = MainForm->pGetSlaveList()->pGetItem(0);
  for (std::uint16_t u16Type = 0; u16Type < 48; ++u16Type) {
    const String strName = strGetNetPacketTypeName(u16Type);
    if (strName == "ServerSlaveUpdate") vWrite("fuzz_net_message", strName, strByte(u16Type) + strOnePortOfEachKind(pSlave->strBuildSlaveXml()));
  }

  MainForm->vSaveSettings();
  vWrite("fuzz_settings_readers", "settings", MainForm->pGetSettingsTree()->strGetAsText());
  vWrite("fuzz_action_node", "section", strTreeText([](TXMLFile& tree) {
           ActionListViewForm->vSaveToNode(tree.AddNode("ACTION_EDITOR"));
         }));
  MainForm->vCloseAllSlaves();
}

void vHelpSeeds() {
  const String strText = strTreeText([](TXMLFile& tree) {
    tree.AddNode("SETTINGS")->AddAttribute("DEFAULT_LANGUAGE", "ENG");
    TXMLNode* pLanguage = tree.AddNode("LANGUAGE_ITEM_LIST")->AddNode("LANGUAGE");
    pLanguage->AddAttribute("LANG_NAME", "ENG");
    pLanguage->AddAttribute("LANG_DESCRIPTION", "English");
    TXMLNode* pItem = tree.AddNode("HELP_ITEM_LIST")->AddNode("HELP_ITEM");
    pItem->AddAttribute("ITEM_NAME", "UnitConversion");
    TXMLNode* pText = pItem->AddNode("TEXT_ITEM_LIST")->AddNode("TEXT_ITEM");
    pText->AddAttribute("ITEM_LANG", "ENG");
    pText->AddAttribute("ITEM_TEXT", NorvaBase::strEscapeText("Converts a port's value\ninto units.", 1));
  });
  vWrite("fuzz_help_load", "sealed", strByte(1) + strText);
  TProtector sealer;
  sealer.vSetKey(HELP_FILE_KEY);
  sealer.vSetCompressData(true);
  vWrite("fuzz_help_load", "file", strByte(0) + sealer.strSeal(strText));
  vWrite("fuzz_protector_open", "sealed", strByte(0) + sealer.strSeal(strText));
  vWrite("fuzz_protector_open", "payload", strByte(0x18) + strText);
  TCompressor compressor;
  vWrite("fuzz_inflate", "help", compressor.strCompress(strText));
}

void vSmallSeeds() {
  vWrite("fuzz_tree_parse", "nested", strTreeText([](TXMLFile& tree) {
           TXMLNode* pNode = tree.AddNode("ROOT");
           for (int i = 0; i < 4; ++i) pNode = pNode->AddNode("LEVEL");
           pNode->AddAttribute("NAME", "value");
         }));
  TActionItem action;
  vWrite("fuzz_action_node", "action", strTreeText([&](TXMLFile& tree) { action.vWriteXml(tree.AddNode("ACTION")); }));
  vWrite("fuzz_vexon_parse", "get", strPacket(vptGET, 1, 0, "FFF"));
  vWrite("fuzz_vexon_parse", "set", strPacket(vptSET, 0, 1, "FFF", "9294CE4"));
  vWrite("fuzz_vexon_parse", "ack", strPacket(vptACK, 0, 1));
  vWrite("fuzz_serial_frames", "frames", strByte(0) + strByte(3) + strFramed(strPacket(vptACK, 0, 1)) +
                                             strFramed(strPacket(vptSET, 0, 1, "FFF", "9294CE4")));
  TCompressor compressor;
  for (bool bCompressed : {false, true}) {
    const String strFrame = NetFrame::strEncodeFrame("ServerGetServerInfo", "F0F0", "<DATA>", bCompressed, compressor);
    vWrite("fuzz_net_frame", bCompressed ? "compressed" : "plain", strByte(5) + strFrame);
  }
  // A stranger's acknowledge and ping, under the bounds of a stranger.
  vWrite("fuzz_net_frame", "stranger",
         strByte(0xC5) + NetFrame::strEncodeFrame("ServerAck", "A0A0", "F0F0", true, compressor) +
             NetFrame::strEncodeFrame("ServerPing", "B0B0", "", true, compressor));
  vWrite("fuzz_modem_reply", "frequency", "SL:" + strFrequencyToText(433050000) + " MHz");
  vWrite("fuzz_modem_reply", "rssi", "SL:-085 dBm");
  vWrite("fuzz_modem_reply", "ok", "SL:OK");
  vWrite("fuzz_text_helpers", "hex", strByte(0) + "1F2E");
  vWrite("fuzz_text_helpers", "escape", strByte(1) + NorvaBase::strEscapeText("a\\b\nc", 1));
  vWrite("fuzz_text_helpers", "float", strByte(2) + "12.75");
  TTimeOfDay time;
  time.vSetTime(12, 30, 5);
  vWrite("fuzz_time_and_mode", "time", strByte(0) + time.strGetTime());
  vWrite("fuzz_time_and_mode", "mode", strByte(1) + strGetModeValueText(TModeValue{2, 15}));
}

// Scripts of operations: an operation byte and two 32-bit arguments.
std::string strOperation(int iOp, std::uint32_t u32A, std::uint32_t u32B) {
  std::string strBytes = strByte(iOp);
  for (std::uint32_t u32Value : {u32A, u32B}) {
    for (int i = 0; i < 4; ++i) strBytes += strByte(static_cast<int>((u32Value >> (8 * i)) & 0xFF));
  }
  return strBytes;
}

void vScriptSeeds() {
  // Append 6 bytes, read 2 from the 2nd, delete 1 from the 3rd, read all.
  const std::string strScript = strOperation(0, 6, 0) + "abcdef" + strOperation(1, 2, 2) + strOperation(2, 3, 1) +
                                strOperation(1, 1, 5);
  vWrite("fuzz_byte_buffers", "value-string", strByte(0) + strScript);
  vWrite("fuzz_byte_buffers", "stream-buffer", strByte(1) + strScript);
  // Two packets of the default layouts 1 and 2, then a received text.
  vWrite("fuzz_generic_match", "two-packets", strByte(1) + strByte(1) + strByte(2) + "\x02" "0102AB\x03");
}

void vPictureSeeds(const String& strDir) {
  TBitmap bitmap;
  bitmap.SetSize(4, 3);
  const String strFile = strDir + "map.bmp";
  bitmap.SaveToFile(strFile);
  vWrite("fuzz_picture_load", "bitmap", strRead(strFile));
}

void vPanelSeeds(TComponent* pOwner) {
  TDrawPanel panel(pOwner);
  vWrite("fuzz_panel_load", "panel", strTreeText([&](TXMLFile& tree) { panel.GetSaveData(tree.AddNode("PANEL")); }));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_DIR\n");
    return 2;
  }
  // Absolute: the desk changes the working directory.
  corpus = std::filesystem::absolute(argv[1]);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TApplication application(argc, argv);
  TMessageBoxRecorder boxes;
  vInstallMessageBoxSeam(&boxes);
  TFileDialogRecorder files;
  vInstallFileDialogSeam(&files);
  char szDir[] = "/tmp/make-fuzz-seeds-XXXXXX";
  const String strDir = String(mkdtemp(szDir)) + "/";
  vSetExecutableDir(strDir);
  try {
    TForm mainForm(nullptr);
    mainForm.SetFormStyle(fsMDIForm);
    vSerialSeeds();
    vSlaveSeeds(&mainForm);
    vSlaveFileSeeds(&mainForm, strDir);
    vHelpSeeds();
    vSmallSeeds();
    vScriptSeeds();
    vPictureSeeds(strDir);
    vPanelSeeds(&mainForm);
    {
      TDemoDesk desk;
      vWorkspaceSeeds(strDir);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
    std::filesystem::remove_all(strDir);
    return 1;
  }
  std::filesystem::remove_all(strDir);
  return 0;
}
