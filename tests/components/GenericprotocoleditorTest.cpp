/*
 * Drives the editor form for packet definitions the way an operator would, through menus, list
 * clicks, block clicks and two settings boxes, and checks the result in the packet list, the
 * controls and the rows of drawn blocks. The editor works directly on the protocol component's
 * packet list and keeps track of a current packet and block. So the list must outlive the editor,
 * and the editor must let go of what is deleted. Settings are taken over when a box's OK button is
 * clicked; refused input leaves the box open.
 */
#include "components/Genericprotocoleditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/components/PinnedFont.h"

namespace {

const String STX(1, '\x02');
const String ETX(1, '\x03');

std::vector<String> vBoxTexts() { return TMessageBoxRecorder::pGetInstalled()->GetTexts(); }

class GenericProtocolEditorTest : public ::testing::Test {
 protected:
  GenericProtocolEditorTest() {
    vPinTestFont();
    editor->vSetPacketList(protocol.pGetPacketList());
    editor->Show();
  }

  // Finds the command by caption, so menu order does not matter. A missing caption fails the test
  // but leaves only this helper.
  void vPacketCommand(const String& strCaption) {
    for (int i = 0; i < editor->PacketListPopupMenu->ItemCount(); ++i) {
      TMenuItem* pItem = editor->PacketListPopupMenu->Items(i);
      if (pItem->Caption() == strCaption) return pItem->Click();
    }
    FAIL() << "no menu item " << strCaption;
  }

  // By position: 0 creates a block, 1 deletes the clicked one.
  void vBlockCommand(int iIndex) { editor->ModelBlockPopupMenu->Items(iIndex)->Click(); }

  // Creates a packet of the type and closes its settings box under the name.
  TGPDataPacket* pCreatePacket(TdGeneralPacketType u8Type, const String& strName) {
    // The select box index doubles as the type value, and it must be set before the command, which
    // reads it for the new packet. The packet first gets a generated name and OK renames it, so
    // the lookup afterwards uses the final name.
    editor->PacketTypeSelect->SetItemIndex(u8Type);
    vPacketCommand("Create Packet");
    editor->PacketNameEdit->SetText(strName);
    editor->PacketSettingsOkButton->Click();
    return protocol.pGetPacketList()->pGetItemByKey(strName);
  }

  void vSelectPacket(const String& strName) {
    for (int i = 0; i < editor->PacketList->ItemCount(); ++i) {
      // Column 0 holds the position, column 1 the name. An unknown name leaves the old selection,
      // which Click then acts on.
      if (editor->PacketList->ItemText(i, 1) == strName) editor->PacketList->SetItemIndex(i);
    }
    editor->PacketList->Click();
  }

  // The operator's click on a block of the shown row.
  void vClickBlock(const String& strRow, const String& strBlock) {
    TModelBlock* pBlock = editor->BlockModelView->pGetModelByName(strRow)->pGetBlockByName(strBlock);
    ASSERT_NE(pBlock, nullptr);
    pBlock->OnLedClick(pBlock);
  }

  std::vector<String> vRowBlocks(const String& strRow) {
    std::vector<String> names;
    const TModel* pRow = editor->BlockModelView->pGetModelByName(strRow);
    for (std::uint32_t i = 0; pRow != nullptr && i < pRow->u32GetBlockCount(); ++i) {
      names.push_back(pRow->pGetBlock(i)->strGetLedText());
    }
    return names;
  }

  // Declared before the editor and so destroyed after it: the editor holds on to this component's
  // packet list and has callbacks to detach when it goes.
  TGenericProtocol protocol{nullptr};
  std::unique_ptr<TGenericProtocolEditorForm> editor = std::make_unique<TGenericProtocolEditorForm>(nullptr);
};

TEST_F(GenericProtocolEditorTest, CreateAndRenamePackets) {
  EXPECT_EQ(editor->Caption(), "Generic Protocol Editor");
  // Entries stand at the index of their enum value, so these counts include the undefined kinds.
  EXPECT_EQ(editor->PacketTypeSelect->Items()->Count(), 6);
  EXPECT_EQ(editor->BlockTypeSelect->Items()->Count(), 5);
  EXPECT_EQ(editor->BlockDataTypeSelect->Items()->Count(), 3);
  EXPECT_EQ(editor->BlockDataLengthTypeSelect->Items()->Count(), 4);
  EXPECT_EQ(editor->BlockDataFormatTypeSelect->Items()->Count(), 4);

  editor->PacketTypeSelect->SetItemIndex(gptStxDataEtx);
  for (int i = 0; i < 3; ++i) {
    vPacketCommand("Create Packet");
    EXPECT_FALSE(editor->PacketListBox->Enabled());  // until the settings box closes
    EXPECT_TRUE(editor->PacketSettingsBox->Visible());
    editor->PacketSettingsOkButton->Click();
  }
  ASSERT_EQ(editor->PacketList->ItemCount(), 3);
  EXPECT_EQ(editor->PacketList->ItemText(2, 0), "2");
  EXPECT_EQ(editor->PacketList->ItemText(2, 1), "NewPacket3");
  EXPECT_EQ(vRowBlocks("NewPacket1"), (std::vector<String>{"STX", "DATA", "ETX"}));

  vSelectPacket("NewPacket1");
  EXPECT_EQ(editor->pGetCurrentPacket(), protocol.pGetPacketList()->pGetItem(0));
  EXPECT_EQ(editor->BlockModelView->GetActiveModel()->strGetModelName(), "NewPacket1");
  editor->PacketNameEdit->SetText("Frame");
  editor->PacketSettingsOkButton->Click();
  EXPECT_FALSE(editor->PacketSettingsBox->Visible());
  EXPECT_TRUE(editor->PacketListBox->Enabled());
  EXPECT_EQ(editor->PacketList->ItemText(0, 1), "Frame");
  // A rename changes the key of the same object; lookup, list text and drawn row all follow it.
  EXPECT_EQ(protocol.pGetPacketList()->pGetItemByKey("Frame"), protocol.pGetPacketList()->pGetItem(0));
  EXPECT_EQ(vRowBlocks("Frame"), (std::vector<String>{"STX", "DATA", "ETX"}));

  // A name another packet holds, or none, is refused and the box stays open.
  vSelectPacket("NewPacket2");
  // Both refusals are silent, unlike those of a block name: the check at the end of this test
  // expects no message box.
  for (const String& strName : {String("Frame"), String()}) {
    editor->PacketNameEdit->SetText(strName);
    editor->PacketSettingsOkButton->Click();
    EXPECT_TRUE(editor->PacketSettingsBox->Visible());
    EXPECT_EQ(protocol.pGetPacketList()->pGetItem(1)->strGetPacketName(), "NewPacket2");
  }

  // The freed first name is offered again.
  vPacketCommand("Create Packet");
  // Frame was NewPacket1 before, and the lowest free number is used, although 2 and 3 are taken.
  EXPECT_EQ(editor->PacketList->ItemText(3, 1), "NewPacket1");
  // The file commands and "Delete Packet" change nothing.
  editor->PacketSettingsOkButton->Click();
  for (const char* pCaption : {"Delete Packet", "Load Packet", "Save Packet", "Load Packet List", "Save Packet List"}) {
    vPacketCommand(pCaption);
  }
  EXPECT_EQ(protocol.pGetPacketList()->u32GetCount(), 4u);

  // A new packet takes the type chosen in the box, whichever packet is selected.
  vSelectPacket("Frame");
  editor->PacketTypeSelect->SetItemIndex(gptStxLengthData);
  vPacketCommand("Create Packet");
  EXPECT_EQ(protocol.pGetPacketList()->pGetItem(4)->u8GetGeneralPacketType(), gptStxLengthData);
  // Numbers 1 to 3 are in use again by now, so the fifth packet becomes 4.
  EXPECT_EQ(vRowBlocks("NewPacket4"), (std::vector<String>{"STX", "DATA LEN", "DATA"}));
  EXPECT_TRUE(vBoxTexts().empty());
}

TEST_F(GenericProtocolEditorTest, EditBlocksThroughTheSettingsBox) {
  TGPDataPacket* pPacket = pCreatePacket(gptStxDataEtx, "Frame");
  ASSERT_NE(pPacket, nullptr);
  vSelectPacket("Frame");

  vClickBlock("Frame", "STX");
  EXPECT_TRUE(editor->BlockSettingsBox->Visible());
  EXPECT_FALSE(editor->PacketSettingsBox->Visible());
  EXPECT_EQ(editor->BlockNameEdit->Text(), "STX");
  // A byte that cannot be printed appears as a backslash and two hex digits; the same notation is
  // read back, so "\3C" typed below becomes '<'.
  EXPECT_EQ(editor->BlockStaticDataEdit->Text(), "\\02");
  EXPECT_EQ(editor->BlockDataLengthEdit->Text(), "1");
  EXPECT_FALSE(editor->BlockDataLengthEdit->Enabled());
  // The change is undone at once, before OK, because the length follows from the content.
  editor->BlockDataLengthEdit->SetText("7");  // a Static block's length is its content's
  EXPECT_EQ(editor->BlockDataLengthEdit->Text(), "1");
  editor->BlockStaticDataEdit->SetText("\\3C");
  editor->BlockSettingsOkButton->Click();
  EXPECT_FALSE(editor->BlockSettingsBox->Visible());
  EXPECT_EQ(pPacket->pGetBlockByName("STX")->vstrGetBlockData().strGetString(), "<");

  vClickBlock("Frame", "DATA");
  // DATA is Dynamic with Variable length, so neither a length nor a content is known in advance.
  EXPECT_EQ(editor->BlockDataLengthEdit->Text(), "<UNKNOWN>");
  EXPECT_EQ(editor->BlockStaticDataEdit->Text(), "<UNKNOWN>");
  editor->BlockNameEdit->SetText("PAYLOAD");
  editor->BlockDataLengthTypeSelect->SetItemIndex(dltConstant);
  editor->BlockDataFormatTypeSelect->SetItemIndex(dfAsciiHex);
  editor->BlockDataLengthEdit->SetText("2");
  editor->BlockSettingsOkButton->Click();
  const TGPDataBlock* pData = pPacket->pGetBlockByName("PAYLOAD");
  ASSERT_NE(pData, nullptr);
  EXPECT_EQ(pData->u8GetDataLengthType(), dltConstant);
  EXPECT_EQ(pData->u8GetDataFormat(), dfAsciiHex);
  EXPECT_EQ(pData->u32GetDataLength(), 2u);
  EXPECT_EQ(vRowBlocks("Frame"), (std::vector<String>{"STX", "PAYLOAD", "ETX"}));

  // The edited definition matches: '<', two bytes as hex, ETX.
  EXPECT_TRUE(pPacket->bTryPacketData("<BEEF" + ETX));
  // The old STX framing went with the edit, and this refused text leaves "BEEF" in the block.
  EXPECT_FALSE(pPacket->bTryPacketData(STX + "BEEF" + ETX));
  EXPECT_EQ(pData->vstrGetBlockData().strGetString(), "BEEF");

  // Bad settings are refused whole.
  vClickBlock("Frame", "PAYLOAD");
  editor->BlockNameEdit->SetText("ETX");
  editor->BlockSettingsOkButton->Click();
  // Restores the valid name, so that the second refusal comes from the length alone.
  editor->BlockNameEdit->SetText("PAYLOAD");
  editor->BlockDataLengthEdit->SetText("two");
  editor->BlockSettingsOkButton->Click();
  EXPECT_EQ(pData->u32GetDataLength(), 2u);
  EXPECT_TRUE(editor->BlockSettingsBox->Visible());
  EXPECT_EQ(vBoxTexts(),
            (std::vector<String>{
                "Exception Error => Block name 'ETX' is empty or already used => "
                "[TGenericProtocolEditorForm::BlockSettingsOkButtonClick]",
                "Exception Error => Invalid block data length 'two' => "
                "[TGenericProtocolEditorForm::BlockSettingsOkButtonClick]",
            }));
}

TEST_F(GenericProtocolEditorTest, LeavingANewPacketsBoxForABlockFreesThePacketList) {
  pCreatePacket(gptStxData, "P");
  vSelectPacket("P");
  // Creating locks the packet list until the settings box closes. OK is not clicked here, so
  // another way of closing has to unlock it.
  vPacketCommand("Create Packet");
  ASSERT_FALSE(editor->PacketListBox->Enabled());
  vClickBlock("P", "STX");  // the packet box closes: its list must not stay locked
  EXPECT_FALSE(editor->PacketSettingsBox->Visible());
  EXPECT_TRUE(editor->BlockSettingsBox->Visible());
  EXPECT_TRUE(editor->PacketListBox->Enabled());
  EXPECT_EQ(protocol.pGetPacketList()->pGetItem(1)->strGetPacketName(), "NewPacket1");
}

TEST_F(GenericProtocolEditorTest, BlockMenuAddsAndDeletesBlocks) {
  TGPDataPacket* pPacket = pCreatePacket(gptStxData, "P");
  vSelectPacket("P");
  vBlockCommand(0);  // "Create Block"
  ASSERT_EQ(pPacket->u32GetBlockCount(), 3u);
  // The end of the name is not fixed, so it is read back: nine characters of prefix and four more
  // make 13.
  const String strNew = pPacket->pGetBlock(2)->strGetBlockName();
  EXPECT_EQ(strNew.substr(0, 9), "NewBlock_");
  EXPECT_EQ(strNew.size(), 13u);
  EXPECT_EQ(vRowBlocks("P"), (std::vector<String>{"STX", "DATA", strNew}));

  vClickBlock("P", "DATA");
  vBlockCommand(1);  // "Delete Block": the clicked block, in both places
  EXPECT_EQ(vRowBlocks("P"), (std::vector<String>{"STX", strNew}));
  EXPECT_EQ(pPacket->pGetBlockByName("DATA"), nullptr);
  EXPECT_FALSE(editor->BlockSettingsBox->Visible());
  // The current block must be forgotten with the deletion, since OK would otherwise write to a
  // freed object.
  EXPECT_EQ(editor->pGetCurrentBlock(), nullptr);
  editor->BlockSettingsOkButton->Click();  // nothing left to act on
  EXPECT_EQ(pPacket->u32GetBlockCount(), 2u);
}

TEST_F(GenericProtocolEditorTest, ReferencesAndLoopsBetweenPackets) {
  TGPDataPacket* pOuter = pCreatePacket(gptStxDataEtx, "Outer");
  TGPDataPacket* pInner = pCreatePacket(gptStxData, "Inner");
  vSelectPacket("Outer");
  vClickBlock("Outer", "DATA");
  EXPECT_EQ(editor->BlockPacketReferenceSelect->Text(), "<NO ASSOCIATION>");
  // Index 0 means no reference; Outer and Inner follow in creation order at 1 and 2.
  ASSERT_EQ(editor->BlockPacketReferenceSelect->Items()->Count(), 3);
  editor->BlockPacketReferenceSelect->SetItemIndex(2);  // "Inner"
  editor->BlockSettingsOkButton->Click();
  EXPECT_EQ(pOuter->pGetBlockByName("DATA")->pGetReferencePacket(), pInner);
  // Kept across the edits below: renaming the referenced packet or taking the reference off
  // updates this same drawn block.
  const TModelBlock* pModelBlock = editor->BlockModelView->pGetModelByName("Outer")->pGetBlockByName("DATA");
  EXPECT_EQ(pModelBlock->strGetReferenceText(), "Inner");

  // Clicking the referring block opens the referenced row below.
  vClickBlock("Outer", "DATA");
  // The open rows form a chain, with the clicked packet at 0 and the packet it refers to at 1.
  ASSERT_EQ(editor->BlockModelView->u32GetActiveModelCount(), 2u);
  EXPECT_EQ(editor->BlockModelView->pGetActiveModelAt(1)->strGetModelName(), "Inner");
  EXPECT_EQ(editor->BlockPacketReferenceSelect->Text(), "Inner");

  // Inner referring back to Outer, or to itself, would loop: refused.
  for (int iTarget : {1, 2}) {
    // Target 1 is Outer, which already refers to Inner and would close a circle of two; 2 is Inner
    // itself. Each attempt adds one box, and no reference is stored.
    vClickBlock("Inner", "DATA");
    editor->BlockPacketReferenceSelect->SetItemIndex(iTarget);
    editor->BlockSettingsOkButton->Click();
    EXPECT_FALSE(pInner->pGetBlockByName("DATA")->bHasReferencePacket());
  }
  EXPECT_EQ(vBoxTexts().size(), 2u);
  EXPECT_EQ(vBoxTexts()[0],
            "Exception Error => Packet 'Outer' refers back to packet 'Inner' => "
            "[TGenericProtocolEditorForm::BlockSettingsOkButtonClick]");

  // Renaming the referenced packet keeps the reference and its text.
  vSelectPacket("Inner");
  editor->PacketNameEdit->SetText("Body");
  editor->PacketSettingsOkButton->Click();
  EXPECT_EQ(pModelBlock->strGetReferenceText(), "Body");

  // Taking the reference off.
  vClickBlock("Outer", "DATA");
  editor->BlockPacketReferenceSelect->SetItemIndex(0);
  editor->BlockSettingsOkButton->Click();
  EXPECT_FALSE(pOuter->pGetBlockByName("DATA")->bHasReferencePacket());
  EXPECT_EQ(pModelBlock->strGetReferenceText(), "");
}

TEST_F(GenericProtocolEditorTest, ClearedPacketsAreNeverActedOn) {
  pCreatePacket(gptStxDataEtx, "A");
  vSelectPacket("A");
  // Leaves the editor with a current packet and a current block, both of which the clear then
  // removes.
  vClickBlock("A", "DATA");
  vPacketCommand("Clear Packets");
  EXPECT_EQ(protocol.pGetPacketList()->u32GetCount(), 0u);
  EXPECT_EQ(editor->PacketList->ItemCount(), 0);
  EXPECT_EQ(editor->BlockModelView->u32GetModelCount(), 0u);
  EXPECT_EQ(editor->pGetCurrentPacket(), nullptr);
  // Every command now finds nothing to work on.
  editor->BlockSettingsOkButton->Click();
  editor->PacketSettingsOkButton->Click();
  vBlockCommand(0);
  vBlockCommand(1);
  editor->BlockDataLengthEdit->SetText("3");
  EXPECT_TRUE(vBoxTexts().empty());
  // The editor goes on working afterwards.
  pCreatePacket(gptDataEtx, "B");
  EXPECT_EQ(vRowBlocks("B"), (std::vector<String>{"DATA", "ETX"}));
}

TEST_F(GenericProtocolEditorTest, ExistingDefinitionsGetRowsAndTheEditorLetsGoOfThem) {
  // The fixture's editor goes away first, so that the packets exist before an editor is bound to
  // the list.
  editor.reset();
  TGPDataPacket* pMade = protocol.CreatePacket("Made", gptStxDataEtx);
  // A repeated name shows the first one's row only; no name, no row.
  protocol.CreatePacket("Made", gptStxLengthData);
  // The component itself accepts repeated and empty names, which the editor's settings box
  // refuses.
  protocol.CreatePacket("", gptStxDataEtx)->pGetBlockByName("DATA")->vSetReferencePacket(pMade);
  editor = std::make_unique<TGenericProtocolEditorForm>(nullptr);
  editor->vSetPacketList(protocol.pGetPacketList());
  editor->Show();
  vSelectPacket("Made");
  EXPECT_EQ(vRowBlocks("Made"), (std::vector<String>{"STX", "DATA", "ETX"}));
  EXPECT_EQ(editor->BlockModelView->u32GetModelCount(), 1u);
  EXPECT_TRUE(vBoxTexts().empty());

  editor->CloseEditorButton->Click();
  editor.reset();
  // No callback of the gone editor is left behind.
  pMade->pGetBlockByName("DATA")->vSetDataFormat(dfBinary);
  pMade->vSetPacketName("Made");
  protocol.CreatePacket("Later", gptStxData);
  EXPECT_EQ(protocol.pGetPacketList()->u32GetCount(), 4u);
}

TEST_F(GenericProtocolEditorTest, LayoutFollowsTheWindowAndTheBoxes) {
  const int iListWidth = editor->PacketListBox->Width();
  EXPECT_EQ(iListWidth, editor->Width());
  pCreatePacket(gptStxData, "P");
  vSelectPacket("P");  // the packet box opens at the right
  // The box is 237 wide and the splitter 3, so the list gives up 240; the splitter fills the gap
  // between list and box.
  EXPECT_EQ(editor->PacketSettingsBox->Left(), iListWidth - 237);
  EXPECT_TRUE(editor->MainSplitter1->Visible());
  EXPECT_EQ(editor->MainSplitter1->Left(), iListWidth - 240);
  EXPECT_EQ(editor->PacketListBox->Width(), iListWidth - 240);
  editor->SetBounds(editor->Left(), editor->Top(), 1000, 700);
  // Both follow the new size: the box moves to 763 and keeps its width, and the button ends 3
  // above the bottom edge, at 697.
  EXPECT_EQ(editor->PacketSettingsBox->Left(), 1000 - 237);
  EXPECT_EQ(editor->PacketNameEdit->Width(), 237 - 16);
  EXPECT_EQ(editor->CloseEditorButton->Top() + editor->CloseEditorButton->Height(), 700 - 3);
  editor->BlockModelView->Repaint();
  EXPECT_EQ(editor->BlockModelView->Width(), 1000);
}

// ShowPacketEditor() blocks until the editor closes, so a timer set up beforehand has to find the
// form and close it. Each pass uses a fresh owner and component.
TEST(GenericProtocolShowEditor, RunsModallyAndRebindsTheComponent) {
  // Left by its Exit button, or closed as a window.
  for (const bool bExit : {true, false}) {
    SCOPED_TRACE(bExit ? "Exit" : "window closed");
    TComponent owner(nullptr);
    auto* pProtocol = new TGenericProtocol(&owner);
    pProtocol->CreatePacket("A", gptStxDataEtx);
    // The modal loop serves timers: one ends the open editor.
    TTimer timer(nullptr);
    timer.SetInterval(10);
    bool bSawEditor = false;
    timer.OnTimer = [&](TObject*) {
      // The open editor is found among the owner's components, the same owner as the protocol has.
      for (int i = 0; i < owner.ComponentCount(); ++i) {
        if (auto* pEditor = dynamic_cast<TGenericProtocolEditorForm*>(owner.Components(i))) {
          bSawEditor = pEditor->PacketList->ItemCount() == 1;
          bExit ? pEditor->CloseEditorButton->Click() : pEditor->Close();
        }
      }
    };
    pProtocol->ShowPacketEditor();
    timer.SetEnabled(false);
    EXPECT_TRUE(bSawEditor);
    int iReceived = 0;
    int iListChanges = 0;
    pProtocol->OnPacketReceived = [&](TGPDataPacket*, bool&) { ++iReceived; };
    pProtocol->OnPacketListChanged = [&] { ++iListChanges; };
    // The component works alone again: A publishes once, and adding B reports one list change to
    // the handlers set after the editor closed.
    pProtocol->AddData(STX + "x" + ETX);
    pProtocol->CreatePacket("B", gptStxData);
    EXPECT_EQ(iReceived, 1);
    EXPECT_EQ(iListChanges, 1);
  }
}

}  // namespace
