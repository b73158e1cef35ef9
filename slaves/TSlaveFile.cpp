// The slave settings file (.vxk): one slave alone, as a workspace holds it
// but without port IDs, in a protected container. Saved and loaded by the
// slave window's (hidden) menu commands.
#include "foundation/NorvaBase.h"
#include "foundation/Protector.h"
#include "foundation/Tsidlist.h"
#include "foundation/Txmlfile.h"
#include "platform/Dialogs.h"
#include "slaves/TSlave.h"

namespace {

const String kSlaveFileId = "Norva_Vexon_PC_Slave_File";
// FILE_ID's NAME: the kind of file and its version.
const String kSlaveFileName = kSlaveFileId + " 0";
const String kSlaveFileFilter = "Vexon 100 Settings [*.vxk]|*.vxk";

void vSetUpLoader(TProtector& loader) {
  loader.vSetUseFileID(true);
  loader.vSetCompressData(true);
  loader.vSetFileID(kSlaveFileId);
  loader.vSetKey(TMDIChild::strGetSlaveFileKey());
}

}  // namespace

String TMDIChild::strGetSlaveFileKey() {
  // Fixed for good: every slave file ever written is sealed with it.
  constexpr int kKeyConstant = 1021;
  String strKey = "Norva Vexon PC slave settings, sealed " + IntToStr(kKeyConstant);
  strKey.resize(64, '.');
  return strKey;
}

void TMDIChild::SaveSettingsMenuItemClick(TObject*) {
  TSaveDialog dialog(nullptr);
  dialog.Filter = kSlaveFileFilter;
  dialog.DefaultExt = "VXK";
  if (!dialog.Execute()) return;
  try {
    TXMLFile tree;
    TXMLNode* pFileId = tree.AddNode("FILE_ID");
    pFileId->AddAttribute("DATE", FormatDateTime("dd.mm.yyyy hh:nn:ss", Now()));
    pFileId->AddAttribute("NAME", kSlaveFileName);
    vWriteSettings(tree.AddNode("SETTINGS"), 0);
    TProtector loader;
    vSetUpLoader(loader);
    loader.SaveToFile(dialog.FileName, tree.strGetAsText());
  } catch (const std::exception&) {
    NorvaBase::vShowErrorMessage("Failed to save slave settings!");
  }
}

void TMDIChild::LoadSettingsMenuItemClick(TObject*) {
  TOpenDialog dialog(nullptr);
  dialog.Filter = kSlaveFileFilter;
  dialog.DefaultExt = ".VXK";
  if (!dialog.Execute()) return;
  TProtector loader;
  vSetUpLoader(loader);
  loader.LoadFromFile(dialog.FileName);
  if (!loader.bGetValidKeyFile()) {
    NorvaBase::vShowErrorMessage("File " + dialog.FileName + " is not valid Vexon Settings File!");
    return;
  }
  TXMLFile tree;
  tree.vSetAsText(loader.strGetData());
  TXMLNode* pFileId = tree["FILE_ID"];
  TXMLNode* pSettings = tree["SETTINGS"];
  // A node the slave cannot take whole is no settings file for it either.
  if (pFileId == nullptr || pFileId->strGetAttributeValue("NAME", "") != kSlaveFileName ||
      !bCheckSlaveNode(pSettings, nullptr)) {
    NorvaBase::vShowErrorMessage("File is not a valid settings file for this unit!");
    return;
  }
  // Whether another slave holds the file's address is decided before the
  // read files the address as this slave's own.
  const std::uint32_t u32Old = m_u32Address;
  const std::uint32_t u32New = static_cast<std::uint32_t>(StrToInt(pSettings->strGetAttributeValue("SLAVE_ADDRESS", "")));
  const bool bTaken = m_pUsedAddresses != nullptr && u32New != u32Old && m_pUsedAddresses->bContainsSID(u32New);
  // Address 0 draws a free one without giving the old one back.
  if (u32New == 0 && m_pUsedAddresses != nullptr) m_pUsedAddresses->vRemoveSID(u32Old);
  vReadSettings(pSettings, 0, 0);
  if (!bTaken) return;
  NorvaBase::vShowErrorMessage("Slave's address " + IntToStr(u32New) + " is already in use!");
  // The read filed the address a second time; the other slave keeps it.
  m_pUsedAddresses->vRemoveSID(u32New);
  vSetAddress(0);
  NorvaBase::vShowInfoMessage("Slave's address changed to " + IntToStr(m_u32Address) + "!");
}
