#include "shell/Form_mapview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StringList.h"
#include "slaves/TSlave.h"

namespace {

TMessageBoxRecorder& boxes() { return *TMessageBoxRecorder::pGetInstalled(); }

// The main window's part: an MDI parent, a local and a remote slave window
// listed under their SLAVE_IDs, and the map view given the list.
class MapViewTest : public ::testing::Test {
 protected:
  MapViewTest() {
    mdi.SetFormStyle(fsMDIForm);
    slaves.vSetOwnsObjects(false);
    local = pNewSlave("AAAA", 0);
    remote = pNewSlave("BBBB", 1);
    map.vSetSlaveList(&slaves);
    map.Updater->SetInterval(3600000);  // the tests tick by hand
    map.Show();
  }
  ~MapViewTest() override {
    slaves.vClear();
    for (TMDIChild* pSlave : {local, remote}) delete pSlave;
  }

  TMDIChild* pNewSlave(const String& strHost, std::uint8_t u8Remote) {
    auto* pSlave = new TMDIChild(&mdi, 0, 0, 0);
    pSlave->vSetIdList(&ids);
    pSlave->vSetHostProgramId(strHost);
    pSlave->vSetRemote(u8Remote);
    pSlave->vSetName(u8Remote != 0 ? "Remote" : "Local");
    pSlave->vGenerateIds();
    slaves.strAddItem(pSlave, pSlave->strGetSlaveId());
    return pSlave;
  }
  // Each digital port of the slave windows, in selector order.
  std::vector<TVexonPort*> digitalPorts() {
    TVexonPortList list("test");
    list.vSetOwnsObjects(false);
    for (TMDIChild* pSlave : {local, remote}) pSlave->vCollectDigitalPorts(&list, 0);
    std::vector<TVexonPort*> ports;
    for (std::uint32_t i = 0; i < list.u32GetCount(); ++i) ports.push_back(list.pGetPort(i));
    return ports;
  }
  int iIndexOf(const TVexonPort* pPort) { return map.PortSelect->Items()->IndexOf(pPort->strGetFullPortDescription()); }
  void vAdd(const TVexonPort* pPort) {
    map.PortSelectDropDown(nullptr);
    map.PortSelect->SetItemIndex(iIndexOf(pPort));
    map.AddPortButtonClick(nullptr);
  }
  void vTick() { map.UpdaterTimer(nullptr); }

  TForm mdi{nullptr};
  TStringList ids;
  TSlaveWindowList slaves{"slaves"};
  TMDIChild* local = nullptr;
  TMDIChild* remote = nullptr;
  TMapViewForm map{nullptr};
};

TEST_F(MapViewTest, OffersDigitalPortsOfLocalAndRemoteSlavesOnlyOnce) {
  const std::vector<TVexonPort*> ports = digitalPorts();
  ASSERT_GE(ports.size(), 2u);
  map.PortSelectDropDown(nullptr);
  ASSERT_EQ(map.PortSelect->Items()->Count(), static_cast<int>(ports.size()));
  EXPECT_EQ(map.PortSelect->ItemIndex(), -1);
  EXPECT_EQ(map.PortSelect->Text(), "Select port...");
  bool bRemoteOffered = false;
  for (TVexonPort* pPort : ports) {
    EXPECT_EQ(pPort->u8Kind, 1) << pPort->strGetFullPortDescription();
    bRemoteOffered = bRemoteOffered || pPort->strGetSlaveId() == remote->strGetSlaveId();
  }
  EXPECT_TRUE(bRemoteOffered);

  vAdd(ports[0]);
  EXPECT_TRUE(map.MapView->IconExists(ports[0]->strId));
  EXPECT_EQ(map.PortSelect->Items()->Count(), static_cast<int>(ports.size()) - 1);
  EXPECT_EQ(iIndexOf(ports[0]), -1);
  // Chosen again from a stale selection: no second icon.
  map.PortSelect->SetItemIndex(0);
  map.AddPortButtonClick(nullptr);
  map.AddPortButtonClick(nullptr);
  EXPECT_EQ(map.MapView->u32GetIconCount(), 2u);
  EXPECT_EQ(map.pGetMapPorts()->u32GetCount(), 2u);
}

TEST_F(MapViewTest, IconsShowTheirPortsStateAndLabel) {
  const std::vector<TVexonPort*> ports = digitalPorts();
  TVexonPort* pPort = ports[0];
  pPort->vSetConfirmed(false);
  vAdd(pPort);
  vTick();
  TDPIconObject* pIcon = map.MapView->GetIconObject(pPort->strId);
  ASSERT_NE(pIcon, nullptr);
  EXPECT_EQ(pIcon->i32ImageIndex, TMapViewForm::IMAGE_UNCONFIRMED);
  EXPECT_EQ(pIcon->strLabel, pPort->strGetFullPortDescription());
  pPort->vSetConfirmed(true);
  pPort->vSetValue(1);
  vTick();
  EXPECT_EQ(pIcon->i32ImageIndex, 1);
  pPort->vSetValue(0);
  map.HideSlaveNamePrefixCheck->SetChecked(true);
  vTick();
  EXPECT_EQ(pIcon->i32ImageIndex, 0);
  EXPECT_EQ(pIcon->strLabel, pPort->strGetLabel());
  map.ShowLabelsCheck->SetChecked(false);
  EXPECT_FALSE(map.HideSlaveNamePrefixCheck->Enabled());
  vTick();
  EXPECT_EQ(pIcon->strLabel, "");
  map.ShowLabelsCheck->SetChecked(true);
  vTick();
  EXPECT_EQ(pIcon->strLabel, pPort->strGetLabel());
}

TEST_F(MapViewTest, DeletingWaitsForTheTimerAndOffersThePortsAgain) {
  const std::vector<TVexonPort*> ports = digitalPorts();
  const TPoint places[] = {TPoint(100, 100), TPoint(200, 100), TPoint(600, 600)};
  for (int i = 0; i < 3; ++i) {
    vAdd(ports[i]);
    map.MapView->GetIconObject(ports[i]->strId)->Pos = places[i];
  }
  const int offered = map.PortSelect->Items()->Count();
  vTick();
  EXPECT_FALSE(map.DeletePortButton->Enabled());
  map.MapView->vGroupSelectIcons(TPoint(50, 50), TPoint(250, 150));
  ASSERT_EQ(map.MapView->u32GetActiveIconCount(), 2u);
  vTick();
  EXPECT_TRUE(map.DeletePortButton->Enabled());
  map.DeletePortButtonClick(nullptr);
  EXPECT_EQ(map.MapView->u32GetIconCount(), 3u);  // the timer does the work
  vTick();
  EXPECT_EQ(map.MapView->u32GetIconCount(), 1u);
  EXPECT_TRUE(map.MapView->IconExists(ports[2]->strId));
  EXPECT_EQ(map.pGetMapPorts()->u32GetCount(), 1u);
  EXPECT_EQ(map.PortSelect->Items()->Count(), offered + 2);
  EXPECT_GE(iIndexOf(ports[0]), 0);
  EXPECT_GE(iIndexOf(ports[1]), 0);
  EXPECT_FALSE(map.DeletePortButton->Enabled());
}

TEST_F(MapViewTest, ASlavesIconsGoWhenItsWindowCloses) {
  const std::vector<TVexonPort*> ports = digitalPorts();
  for (TVexonPort* pPort : ports) vAdd(pPort);
  ASSERT_EQ(map.MapView->u32GetIconCount(), ports.size());
  map.vRemoveMissingPorts(remote->strGetSlaveId());
  for (TVexonPort* pPort : ports) {
    const bool bRemote = pPort->strGetSlaveId() == remote->strGetSlaveId();
    EXPECT_EQ(map.MapView->IconExists(pPort->strId), !bRemote);
    EXPECT_EQ(map.pGetMapPorts()->bContainsId(pPort->strId), !bRemote);
  }
}

TEST_F(MapViewTest, SaveAndLoadKeepPositionsOptionsColourAndBackground) {
  const std::filesystem::path picture = std::filesystem::temp_directory_path() / "mapview_plan.bmp";
  {
    TBitmap plan;
    plan.SetSize(200, 100);
    plan.SaveToFile(picture.string());
  }
  const std::vector<TVexonPort*> ports = digitalPorts();
  vAdd(ports[0]);
  vAdd(ports.back());  // the remote slave's
  map.MapView->GetIconObject(ports[0]->strId)->Pos = TPoint(120, 340);
  map.MapView->GetIconObject(ports.back()->strId)->Pos = TPoint(700, 50);
  map.vSetBackgroundImage(picture.string());
  EXPECT_EQ(map.strGetBackgroundImage(), picture.string());
  map.ColorLed[6]->OnLedClick(map.ColorLed[6]);
  map.HideSlaveNamePrefixCheck->SetChecked(true);
  map.OptionsButtonClick(nullptr);
  EXPECT_EQ(map.OptionsButton->Caption(), "Show Options");

  TXMLFile workspace;
  TXMLNode* pNode = workspace.AddNode("MAP_VIEW");
  map.vSaveToNode(pNode);
  EXPECT_EQ(pNode->strGetAttributeValue("LABEL_COLOR_RED", ""), "1");
  EXPECT_EQ(pNode->strGetAttributeValue("LABEL_COLOR_GREEN", ""), "0");
  EXPECT_EQ(pNode->strGetAttributeValue("LABEL_COLOR_BLUE", ""), "0");
  EXPECT_EQ(pNode->strGetAttributeValue("SHOW_OPTIONS", ""), "0");
  EXPECT_EQ(pNode->u32GetNodeCount(), 2u);

  TMapViewForm other(nullptr);
  other.Updater->SetInterval(3600000);
  other.vSetSlaveList(&slaves);
  other.vLoadFromNode(pNode);
  EXPECT_TRUE(other.Visible());
  EXPECT_EQ(other.strGetBackgroundImage(), picture.string());
  EXPECT_FALSE(other.OptionsToolBar->Visible());
  EXPECT_TRUE(other.HideSlaveNamePrefixCheck->Checked());
  EXPECT_EQ(other.GetLabelColor().tdGetColor(), 1);
  ASSERT_EQ(other.MapView->u32GetIconCount(), 2u);
  EXPECT_EQ(other.MapView->GetIconObject(ports[0]->strId)->Pos.x, 120);
  EXPECT_EQ(other.MapView->GetIconObject(ports[0]->strId)->Pos.y, 340);
  EXPECT_EQ(other.MapView->GetIconObject(ports.back()->strId)->Pos.x, 700);
  EXPECT_EQ(other.pGetMapPorts()->u32GetCount(), 2u);
  std::filesystem::remove(picture);
}

TEST_F(MapViewTest, LoadSkipsUnknownAndRepeatedIconsAndBadNumbers) {
  const std::vector<TVexonPort*> ports = digitalPorts();
  TXMLFile workspace;
  TXMLNode* pNode = workspace.AddNode("MAP_VIEW");
  pNode->AddAttribute("SHOW_LABELS", "x");
  pNode->AddAttribute("LABEL_COLOR_RED", "zz");
  for (const String& strName : {ports[0]->strId, String("AAAAFFFF0000"), ports[0]->strId}) {
    TXMLNode* pIcon = pNode->AddNode("ICON");
    pIcon->AddAttribute("NAME", strName);
    pIcon->AddAttribute("X_POS", "50");
    pIcon->AddAttribute("Y_POS", "sixty");
  }
  map.vLoadFromNode(pNode);
  EXPECT_TRUE(map.ShowLabelsCheck->Checked());
  EXPECT_EQ(map.GetLabelColor().u8Red, 0);
  ASSERT_EQ(map.MapView->u32GetIconCount(), 1u);
  EXPECT_EQ(map.pGetMapPorts()->u32GetCount(), 1u);
  EXPECT_EQ(iIndexOf(ports[0]), -1);
}

TEST_F(MapViewTest, ABitmapBackgroundIsDrawnUnderTheIcons) {
  const std::filesystem::path picture = std::filesystem::temp_directory_path() / "mapview_probe.bmp";
  {
    TBitmap plan;
    plan.SetSize(200, 100);
    plan.Canvas()->Brush.SetColor(clRed);
    plan.Canvas()->FillRect(TRect(0, 0, 100, 100));
    plan.Canvas()->Brush.SetColor(clBlue);
    plan.Canvas()->FillRect(TRect(100, 0, 200, 100));
    plan.SaveToFile(picture.string());
  }
  map.vSetBackgroundImage(picture.string());
  ASSERT_TRUE(map.MapView->bGetUseBackgroundImage());
  map.MapView->ReDrawPlane();
  TCanvas* pPlane = map.MapView->pGetBackPlane()->Canvas();
  EXPECT_EQ(pPlane->Pixels(50, 50), clRed);
  EXPECT_EQ(pPlane->Pixels(150, 50), clBlue);
  EXPECT_EQ(pPlane->Pixels(250, 50), clWhite);
  map.ClearBackgroundImageButtonClick(nullptr);
  EXPECT_EQ(map.strGetBackgroundImage(), "");
  EXPECT_FALSE(map.MapView->bGetUseBackgroundImage());
  std::filesystem::remove(picture);
}

TEST_F(MapViewTest, ABackgroundThatCannotBeReadIsReportedAndForgotten) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mapview_bad";
  std::filesystem::create_directories(dir);
  const std::filesystem::path cut = dir / "cut.jpg";
  {
    FILE* f = std::fopen(cut.string().c_str(), "wb");
    const unsigned char header[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
    std::fwrite(header, 1, sizeof(header), f);
    std::fclose(f);
  }
  const std::filesystem::path png = dir / "plan.png";
  std::filesystem::copy_file(cut, png, std::filesystem::copy_options::overwrite_existing);
  for (const auto& file : {cut, png}) {
    boxes().vReset();
    map.vSetBackgroundImage(file.string());
    EXPECT_EQ(map.strGetBackgroundImage(), "");
    EXPECT_FALSE(map.MapView->bGetUseBackgroundImage());
    ASSERT_EQ(boxes().GetTexts().size(), 1u) << file;
    EXPECT_EQ(boxes().GetTexts()[0].rfind("Cannot load background image '" + file.string() + "': ", 0), 0u);
  }
  boxes().vReset();
  map.vSetBackgroundImage((dir / "missing.bmp").string());
  EXPECT_TRUE(boxes().GetTexts().empty());
  EXPECT_EQ(map.strGetBackgroundImage(), "");
  std::filesystem::remove_all(dir);
}

}  // namespace
