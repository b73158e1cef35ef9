/*
 * Exercises the map view form, which shows digital ports of slave windows as icons on a plane, by
 * calling its event handlers directly. A port is picked in the selector and added, the timer
 * handler then refreshes images and labels and carries out deletions, and a workspace node stores
 * and restores the whole view. The fixture supplies one local and one remote slave window and
 * keeps the real timer from firing, so a test decides when an update happens. Icons, the form's
 * own port list and the selector have to stay in step: a port on the map is not offered again
 * until its icon is gone. The later cases feed good, damaged and missing background pictures
 * through a workspace load.
 */
#include "shell/Form_mapview.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/Txmlfile.h"
#include "foundation/Txmlnode.h"
#include "platform/InputSimulation.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/StringList.h"
#include "slaves/TSlave.h"
#include "tests/platform/JpegWriter.h"

namespace {

TMessageBoxRecorder& boxes() { return *TMessageBoxRecorder::pGetInstalled(); }

// The main window's part: an MDI parent, a local and a remote slave window
// listed under their SLAVE_IDs, and the map view given the list.
class MapViewTest : public ::testing::Test {
 protected:
  MapViewTest() {
    mdi.SetFormStyle(fsMDIForm);
    // The list only refers to the windows; the fixture's destructor deletes them itself, so an
    // owning list would free them twice.
    slaves.vSetOwnsObjects(false);
    local = pNewSlave("AAAA", 0);
    remote = pNewSlave("BBBB", 1);
    map.vSetSlaveList(&slaves);
    map.Updater->SetInterval(3600000);  // the tests tick by hand
    map.Show();
  }
  ~MapViewTest() override {
    // The list is emptied first so that it never holds pointers to deleted windows.
    slaves.vClear();
    for (TMDIChild* pSlave : {local, remote}) delete pSlave;
  }

  // The id list, host id, remote flag and name are set before vGenerateIds, and the window is
  // listed last, because its generated SLAVE_ID serves as the list key. The fixture has to delete
  // the window that is returned.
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
    // A scratch list that does not own the ports: they belong to the slave windows, so the
    // returned pointers outlive this list and stay good while those windows exist.
    TVexonPortList list("test");
    list.vSetOwnsObjects(false);
    for (TMDIChild* pSlave : {local, remote}) pSlave->vCollectDigitalPorts(&list, 0);
    std::vector<TVexonPort*> ports;
    for (std::uint32_t i = 0; i < list.u32GetCount(); ++i) ports.push_back(list.pGetPort(i));
    return ports;
  }
  // Gives -1 when the port is not offered, which is how the tests see that it is already on the
  // map.
  int iIndexOf(const TVexonPort* pPort) { return map.PortSelect->Items()->IndexOf(pPort->strGetFullPortDescription()); }
  // Repeats the operator's steps. Opening the drop-down comes first because it refills the
  // selector, and the index is looked up in that fresh content. The port must not be on the map
  // yet, or the index would be -1.
  void vAdd(const TVexonPort* pPort) {
    map.PortSelectDropDown(nullptr);
    map.PortSelect->SetItemIndex(iIndexOf(pPort));
    map.AddPortButtonClick(nullptr);
  }
  // Runs the timer's handler at once in place of waiting for the interval; icon states, labels,
  // button states and deletions are up to date only after it.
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
  // Nothing is preselected, so the prompt text shows and the operator has to choose a port.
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
  // Two clicks follow one selection. The first adds a second port, the next one must add nothing,
  // so the total is two icons and not three.
  map.AddPortButtonClick(nullptr);
  map.AddPortButtonClick(nullptr);
  EXPECT_EQ(map.MapView->u32GetIconCount(), 2u);
  EXPECT_EQ(map.pGetMapPorts()->u32GetCount(), 2u);
}

TEST_F(MapViewTest, IconsShowTheirPortsStateAndLabel) {
  const std::vector<TVexonPort*> ports = digitalPorts();
  TVexonPort* pPort = ports[0];
  // Until its state is confirmed a port gets an image of its own, whatever its value; once
  // confirmed, the image index equals the value, 1 or 0.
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
  // With the prefix hidden, the icon's label changes from the full port description to the port's
  // own label at the next tick.
  map.HideSlaveNamePrefixCheck->SetChecked(true);
  vTick();
  EXPECT_EQ(pIcon->i32ImageIndex, 0);
  EXPECT_EQ(pIcon->strLabel, pPort->strGetLabel());
  // Turning labels off disables the prefix option but does not clear it: when labels come back
  // below, they are still without the prefix.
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
  // The first two points lie inside the selection rectangle from (50, 50) to (250, 150) used
  // below; the third, at (600, 600), lies well outside and its icon has to survive.
  const TPoint places[] = {TPoint(100, 100), TPoint(200, 100), TPoint(600, 600)};
  for (int i = 0; i < 3; ++i) {
    vAdd(ports[i]);
    map.MapView->GetIconObject(ports[i]->strId)->Pos = places[i];
  }
  // Counted with all three ports on the map, so deleting two icons must bring the selector to this
  // number plus two, without the drop-down being opened.
  const int offered = map.PortSelect->Items()->Count();
  vTick();
  EXPECT_FALSE(map.DeletePortButton->Enabled());
  map.MapView->vGroupSelectIcons(TPoint(50, 50), TPoint(250, 150));
  ASSERT_EQ(map.MapView->u32GetActiveIconCount(), 2u);
  vTick();
  EXPECT_TRUE(map.DeletePortButton->Enabled());
  // The click only requests the deletion, so all three icons are still there until the next tick.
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

// New icons land apart; one chosen by Space goes by the Delete key, as by
// "Delete Port From Map".
TEST_F(MapViewTest, NewIconsLandApartAndTheDeleteKeyDeletesTheChosenOne) {
  const std::vector<TVexonPort*> ports = digitalPorts();
  ASSERT_GE(ports.size(), 3u);
  for (int i = 0; i < 3; ++i) vAdd(ports[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 3; ++i) {
    const TDPIconObject* pIcon = map.MapView->GetIconObjectByIndex(static_cast<std::uint32_t>(i));
    // No other icon's hit box holds its middle.
    EXPECT_EQ(map.MapView->pGetIconObject(pIcon->Pos.x, pIcon->Pos.y), pIcon) << i;
  }
  // With nothing chosen yet, Space picks the icon added first, that of ports[0]; the checks after
  // the Delete key rely on this.
  vSimulateKey(map.MapView, VK_SPACE, ' ');
  ASSERT_EQ(map.MapView->u32GetActiveIconCount(), 1u);
  vSimulateKey(map.MapView, VK_DELETE, 0);
  vTick();
  EXPECT_EQ(map.MapView->u32GetIconCount(), 2u);
  EXPECT_FALSE(map.MapView->IconExists(ports[0]->strId));
  EXPECT_GE(iIndexOf(ports[0]), 0);
  // With none chosen the key deletes nothing.
  vSimulateKey(map.MapView, VK_DELETE, 0);
  vTick();
  EXPECT_EQ(map.MapView->u32GetIconCount(), 2u);
}

TEST_F(MapViewTest, ASlavesIconsGoWhenItsWindowCloses) {
  const std::vector<TVexonPort*> ports = digitalPorts();
  for (TVexonPort* pPort : ports) vAdd(pPort);
  ASSERT_EQ(map.MapView->u32GetIconCount(), ports.size());
  // Unlike a deletion by the operator, this takes effect without a tick. Both the icons and the
  // map's port list must lose exactly the ports with this SLAVE_ID, while the local slave's ports
  // stay.
  map.vRemoveMissingPorts(remote->strGetSlaveId());
  for (TVexonPort* pPort : ports) {
    const bool bRemote = pPort->strGetSlaveId() == remote->strGetSlaveId();
    EXPECT_EQ(map.MapView->IconExists(pPort->strId), !bRemote);
    EXPECT_EQ(map.pGetMapPorts()->bContainsId(pPort->strId), !bRemote);
  }
}

TEST_F(MapViewTest, SaveAndLoadKeepPositionsOptionsColourAndBackground) {
  // A real picture is needed on disk, because the second form loads it again from the stored path;
  // it may be removed only after that.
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
  // A click on this colour field selects red alone, as the three saved colour attributes show: 1,
  // 0 and 0.
  map.ColorLed[6]->OnLedClick(map.ColorLed[6]);
  map.HideSlaveNamePrefixCheck->SetChecked(true);
  // The button toggles the options tool bar. Its caption names the next action, so "Show Options"
  // means that the bar is now hidden, and SHOW_OPTIONS is saved as 0.
  map.OptionsButtonClick(nullptr);
  EXPECT_EQ(map.OptionsButton->Caption(), "Show Options");

  TXMLFile workspace;
  TXMLNode* pNode = workspace.AddNode("MAP_VIEW");
  map.vSaveToNode(pNode);
  EXPECT_EQ(pNode->strGetAttributeValue("LABEL_COLOR_RED", ""), "1");
  EXPECT_EQ(pNode->strGetAttributeValue("LABEL_COLOR_GREEN", ""), "0");
  EXPECT_EQ(pNode->strGetAttributeValue("LABEL_COLOR_BLUE", ""), "0");
  EXPECT_EQ(pNode->strGetAttributeValue("SHOW_OPTIONS", ""), "0");
  // One child node for each icon, and nothing else below MAP_VIEW.
  EXPECT_EQ(pNode->u32GetNodeCount(), 2u);

  // A second form on the same slave list stands for the next program start. It gets the list
  // before the load, since icon names have to be matched with existing ports, and it is never
  // shown here: the load itself makes it visible.
  TMapViewForm other(nullptr);
  other.Updater->SetInterval(3600000);
  other.vSetSlaveList(&slaves);
  other.vLoadFromNode(pNode);
  EXPECT_TRUE(other.Visible());
  EXPECT_EQ(other.strGetBackgroundImage(), picture.string());
  EXPECT_FALSE(other.OptionsToolBar->Visible());
  EXPECT_TRUE(other.HideSlaveNamePrefixCheck->Checked());
  // TColor keeps red in its lowest byte, so red 1 without green or blue is the number 1.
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
  // Three icon nodes: a known port, an id that no slave window has, and the known port again. Only
  // the first may give an icon. Its unreadable Y_POS does not cost it its place on the map.
  for (const String& strName : {ports[0]->strId, String("AAAAFFFF0000"), ports[0]->strId}) {
    TXMLNode* pIcon = pNode->AddNode("ICON");
    pIcon->AddAttribute("NAME", strName);
    pIcon->AddAttribute("X_POS", "50");
    pIcon->AddAttribute("Y_POS", "sixty");
  }
  map.vLoadFromNode(pNode);
  // An unreadable SHOW_LABELS leaves the box checked, and an unreadable colour part counts as 0.
  EXPECT_TRUE(map.ShowLabelsCheck->Checked());
  EXPECT_EQ(map.GetLabelColor().u8Red, 0);
  ASSERT_EQ(map.MapView->u32GetIconCount(), 1u);
  EXPECT_EQ(map.pGetMapPorts()->u32GetCount(), 1u);
  EXPECT_EQ(iIndexOf(ports[0]), -1);
}

// The site plan used by the background cases: 200 x 100, left half red,
// right half blue.
constexpr int kPlanWidth = 200;
constexpr int kPlanHeight = 100;

// ASSERT_NE returns from this helper only, not from the calling test, which is marked as failed
// but runs on. The file is opened in binary mode so that no byte of the picture is translated.
void vWriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  FILE* pFile = std::fopen(file.string().c_str(), "wb");
  ASSERT_NE(pFile, nullptr) << file;
  std::fwrite(bytes.data(), 1, bytes.size(), pFile);
  std::fclose(pFile);
}

void vWritePlanBitmap(const std::filesystem::path& file) {
  TBitmap plan;
  plan.SetSize(kPlanWidth, kPlanHeight);
  plan.Canvas()->Brush.SetColor(clRed);
  // The right and bottom edges of a TRect are not filled, so the halves meet without overlap: red
  // covers columns 0 to 99, blue 100 to 199.
  plan.Canvas()->FillRect(TRect(0, 0, kPlanWidth / 2, kPlanHeight));
  plan.Canvas()->Brush.SetColor(clBlue);
  plan.Canvas()->FillRect(TRect(kPlanWidth / 2, 0, kPlanWidth, kPlanHeight));
  plan.SaveToFile(file.string());
}

// The plan compressed by libjpeg itself.
std::vector<std::uint8_t> planJpeg() {
  std::vector<std::uint8_t> row(kPlanWidth * 3, 0);
  // Three bytes per pixel in the order red, green, blue, with the rest left at 0. Column 99 sets
  // byte 297, its red; column 100 sets byte 302, its blue.
  for (int x = 0; x < kPlanWidth; ++x) row[x * 3 + (x < kPlanWidth / 2 ? 0 : 2)] = 255;
  return jpegOfRows(kPlanWidth, kPlanHeight, row);
}

// The plan whose frame header (SOF0) announces 20000 x 20000 pixels.
std::vector<std::uint8_t> hugeJpeg() {
  std::vector<std::uint8_t> bytes = planJpeg();
  // The limit keeps the last byte touched, i + 8, inside the data.
  for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
    if (bytes[i] != 0xFF || bytes[i + 1] != 0xC0) continue;
    // FF C0, length (2), precision (1), height (2), width (2)
    for (std::size_t at : {i + 5, i + 7}) {
      // The sizes are stored high byte first: 20000 becomes 0x4E and 0x20. The compressed data
      // stay as they were, so only the announced size is wrong.
      bytes[at] = 20000 >> 8;
      bytes[at + 1] = 20000 & 0xFF;
    }
    return bytes;
  }
  // ADD_FAILURE records the failure and carries on; an ASSERT cannot be used in a function that
  // returns a value.
  ADD_FAILURE() << "no SOF0 marker";
  return bytes;
}

// JPEG is lossy: each channel within a margin.
bool bNear(TColor actual, TColor expected) {
  // A tolerance of 24 out of 255 allows for compression loss, yet red, blue and white still differ
  // by far more than that.
  const auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
  return near(GetRValue(actual), GetRValue(expected)) && near(GetGValue(actual), GetGValue(expected)) &&
         near(GetBValue(actual), GetBValue(expected));
}

// One picture and its expected outcome. The flags are separate because there are three outcomes:
// drawn, refused with a message box, and, for a missing file, neither drawn nor reported.
struct BackgroundCase {
  const char* szName;
  const char* szFile;
  std::function<void(const std::filesystem::path&)> write;  // none: the file is missing
  bool bDrawn;
  bool bBox;
};

// Each background goes through a workspace load: the MAP_VIEW node names it
// and carries an icon after it; the next save keeps only a loaded name.
TEST_F(MapViewTest, BackgroundsAreDrawnOrReportedAndForgotten) {
  // One map serves all the cases in turn, so each load must also replace what the previous one
  // left. The cut JPEG follows a good one, which shows that a failed load drops the earlier
  // picture as well.
  const BackgroundCase cases[] = {
      {"bitmap", "plan.bmp", vWritePlanBitmap, true, false},
      {"jpeg", "plan.jpg", [](const auto& file) { vWriteFile(file, planJpeg()); }, true, false},
      {"jpeg cut to 100 bytes", "cut.jpg",
       [](const auto& file) {
         std::vector<std::uint8_t> bytes = planJpeg();
         bytes.resize(100);
         vWriteFile(file, bytes);
       },
       false, true},
      {"jpeg announcing 20000 x 20000", "huge.jpg", [](const auto& file) { vWriteFile(file, hugeJpeg()); }, false,
       true},
      {"bitmap under a png name", "plan.png", vWritePlanBitmap, false, true},
      {"missing file", "missing.bmp", nullptr, false, false},
  };
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mapview_backgrounds";
  std::filesystem::create_directories(dir);
  const TVexonPort* pPort = digitalPorts()[0];
  for (const BackgroundCase& test : cases) {
    SCOPED_TRACE(test.szName);
    const std::filesystem::path file = dir / test.szFile;
    // An empty std::function tests as false, so the missing-file case writes nothing.
    if (test.write) test.write(file);
    TXMLFile workspace;
    TXMLNode* pNode = workspace.AddNode("MAP_VIEW");
    pNode->AddAttribute("BACKGROUND_IMAGE", file.string());
    pNode->AddAttribute("LABEL_COLOR_GREEN", "1");
    TXMLNode* pIcon = pNode->AddNode("ICON");
    pIcon->AddAttribute("NAME", pPort->strId);
    pIcon->AddAttribute("X_POS", "400");
    pIcon->AddAttribute("Y_POS", "300");
    // Clears the boxes of earlier cases, so the count below belongs to this load alone.
    boxes().vReset();
    map.vLoadFromNode(pNode);

    EXPECT_EQ(map.MapView->bGetUseBackgroundImage(), test.bDrawn);
    EXPECT_EQ(map.strGetBackgroundImage(), test.bDrawn ? file.string() : "");
    ASSERT_EQ(boxes().GetTexts().size(), test.bBox ? 1u : 0u);
    if (test.bBox) {
      const String strPrefix = "Cannot load background image '" + file.string() + "': ";
      // rfind with start position 0 can match only at the beginning, so a result of 0 means that
      // the text starts with the prefix.
      EXPECT_EQ(boxes().GetTexts()[0].rfind(strPrefix, 0), 0u) << boxes().GetTexts()[0];
      EXPECT_GT(boxes().GetTexts()[0].size(), strPrefix.size());  // the reason follows
    }
    // What follows the background in the node is still loaded.
    EXPECT_EQ(map.GetLabelColor().u8Green, 1);
    EXPECT_TRUE(map.MapView->IconExists(pPort->strId));
    EXPECT_EQ(map.pGetMapPorts()->u32GetCount(), 1u);

    // The plane is painted again before its pixels are read, so they show the state after this
    // load.
    map.MapView->ReDrawPlane();
    TCanvas* pPlane = map.MapView->pGetBackPlane()->Canvas();
    EXPECT_TRUE(bNear(pPlane->Pixels(50, 50), test.bDrawn ? clRed : clWhite)) << pPlane->Pixels(50, 50);
    EXPECT_TRUE(bNear(pPlane->Pixels(150, 50), test.bDrawn ? clBlue : clWhite)) << pPlane->Pixels(150, 50);
    // These two points lie right of and below the 200 x 100 picture. White there shows that it is
    // drawn at its own size from the top left corner, neither stretched nor repeated.
    EXPECT_EQ(pPlane->Pixels(250, 50), clWhite);
    EXPECT_EQ(pPlane->Pixels(50, 150), clWhite);

    TXMLFile saved;
    TXMLNode* pSaved = saved.AddNode("MAP_VIEW");
    map.vSaveToNode(pSaved);
    // The fallback "?" tells a missing attribute from an empty one: without a loaded picture the
    // attribute must still be written, with an empty value.
    EXPECT_EQ(pSaved->strGetAttributeValue("BACKGROUND_IMAGE", "?"), test.bDrawn ? file.string() : "");
    EXPECT_EQ(pSaved->u32GetNodeCount(), 1u);
  }
  map.ClearBackgroundImageButtonClick(nullptr);
  EXPECT_EQ(map.strGetBackgroundImage(), "");
  EXPECT_FALSE(map.MapView->bGetUseBackgroundImage());
  std::filesystem::remove_all(dir);
}

}  // namespace
