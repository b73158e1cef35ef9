/*
 * Runs the editor window in which a user builds packet definitions and their data blocks, each
 * packet drawn as a row of blocks in a view at the top. The packet list is lent by the caller
 * through vSetPacketList; the window hooks callbacks into it and unhooks them before it lets go. A
 * click on a list row or a drawn block picks the current packet or block, fills a settings box
 * from it, and the box's Close button checks the input and writes it back. Rows, blocks and
 * definitions are matched by name, so a rename has to reach all of them together.
 */
#include "components/Genericprotocoleditor.h"

#include <algorithm>

#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"

namespace {

constexpr int kClientWidth = 835;
constexpr int kClientHeight = 620;
constexpr int kViewHeight = 89;
constexpr int kBoxWidth = 237;
// Height of the strip kept free along the bottom edge for the Exit button; the list and the
// settings boxes end above it.
constexpr int kToolBarHeight = 30;
constexpr int kSplitterWidth = 3;
constexpr int kMinListWidth = 100;
// These markers fill an edit box in place of a value. BlockSettingsOkButtonClick compares against
// the same constants to tell a marker from typed input, so both sides must keep using them.
constexpr const char* kUnknown = "<UNKNOWN>";
constexpr const char* kDefined = "<DEFINED>";
constexpr const char* kNoAssociation = "<NO ASSOCIATION>";
constexpr const char* kWhereBlockOk = "TGenericProtocolEditorForm::BlockSettingsOkButtonClick";

// The command number in a menu item's name: two digits at a 1-based position.
int iCommandOf(TObject* pSender, std::size_t szPosition) {
  // For "PacketMenuItem01" and position 15, the substring starts at index 14 and gives "01", so
  // the result is 1; block items use position 14, as their prefix is one character shorter. A
  // sender that is no component, a short name or a non-digit gives 0, which no command uses.
  const auto* pItem = dynamic_cast<TComponent*>(pSender);
  if (pItem == nullptr || pItem->Name.size() < szPosition + 1) return 0;
  const String strDigits = pItem->Name.substr(szPosition - 1, 2);
  if (!std::all_of(strDigits.begin(), strDigits.end(), NorvaBase::bIsDigit)) return 0;
  return StrToInt(strDigits);
}

// Entries go in by table order, so an item index equals the row number in the table. The settings
// code stores and restores these indexes directly as type values, so sorting or skipping entries
// would change their meaning. The first entry ends up selected.
template <std::size_t Rows, std::size_t Width>
void vFillNames(TComboBox* pBox, const char (&names)[Rows][Width]) {
  pBox->Items()->Clear();
  for (const auto& name : names) pBox->Items()->Add(name);
  pBox->SetItemIndex(0);
}

// A box without a selection reports -1; it is raised to 0 here, as a plain cast would turn it into
// 255.
std::uint8_t u8IndexOf(const TComboBox* pBox) {
  return static_cast<std::uint8_t>(std::max(pBox->ItemIndex(), 0));
}

}  // namespace

// The controls are built before OnResize is assigned, because vArrangeControls uses nearly all of
// them. Only then is the window centred on its owner: with an owner at left 100 and 1035 wide, the
// left edge becomes 100 + (1035 - 835) / 2 = 200.
TGenericProtocolEditorForm::TGenericProtocolEditorForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Generic Protocol Editor");
  SetBounds(0, 0, kClientWidth, kClientHeight);
  vBuildControls();
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnResize = [this](TObject*) { vArrangeControls(); };
  if (const auto* pOwner = dynamic_cast<const TControl*>(AOwner)) {
    SetLeft(pOwner->Left() + (pOwner->Width() - Width()) / 2);
    SetTop(pOwner->Top() + (pOwner->Height() - Height()) / 2);
  }
}

// Unhooks the packet list first, while it can still be reached. If the Exit button has already
// done so, the call returns at once. The list therefore has to outlive the editor, or the editor's
// hold on it.
TGenericProtocolEditorForm::~TGenericProtocolEditorForm() {
  vForgetPacketList();
  // The controls go one by one from here on: nothing may lay them out.
  OnResize = nullptr;
  BlockModelView->OnResize = nullptr;
  MainSplitter1->OnMoved = nullptr;
  MainSplitter2->OnMoved = nullptr;
}

void TGenericProtocolEditorForm::vBuildControls() {
  // Fields are stacked in steps of 42 pixels: a 16 pixel caption, a 22 pixel input and a gap of 4.
  // Hence the tops 20, 62, 104 and so on; a new field has to shift those below it.
  auto label = [this](TWinControl* pParent, const String& strCaption, int iTop) {
    auto* pLabel = new TLabel(this);
    pLabel->SetParent(pParent);
    pLabel->SetCaption(strCaption);
    pLabel->SetBounds(8, iTop, kBoxWidth - 16, 16);
  };
  auto edit = [&](TWinControl* pParent, const String& strCaption, int iTop) {
    label(pParent, strCaption, iTop);
    auto* pEdit = new TEdit(this);
    pEdit->SetParent(pParent);
    pEdit->SetBounds(8, iTop + 16, kBoxWidth - 16, 22);
    return pEdit;
  };
  // The drop-down list style allows no free typing, so the text of a box is one of its entries and
  // the item index can be stored as a value.
  auto select = [&](TWinControl* pParent, const String& strCaption, int iTop) {
    label(pParent, strCaption, iTop);
    auto* pBox = new TComboBox(this);
    pBox->SetParent(pParent);
    pBox->SetStyle(csDropDownList);
    pBox->SetBounds(8, iTop + 16, kBoxWidth - 16, 22);
    return pBox;
  };
  // The settings boxes stand hidden until a packet or block is chosen.
  auto group = [this](const String& strCaption, bool bSettings) {
    auto* pBox = new TGroupBox(this);
    pBox->SetParent(this);
    pBox->SetCaption(strCaption);
    // The width set here is only the starting one. vArrangeControls reads the box's current width
    // back at each layout, so a width dragged with the splitter is kept.
    if (bSettings) {
      pBox->SetVisible(false);
      pBox->SetWidth(kBoxWidth);
    }
    return pBox;
  };
  auto button = [this](TWinControl* pParent, const String& strCaption) {
    auto* pButton = new TButton(this);
    pButton->SetParent(pParent);
    pButton->SetCaption(strCaption);
    return pButton;
  };

  PacketListPopupMenu = new TPopupMenu(this);
  PacketListPopupMenu->OnPopup = [this](TObject* Sender) { PacketListPopupMenuPopup(Sender); };
  const TNotifyEvent packetCommand = [this](TObject* Sender) { PacketListMenuItemClicked(Sender); };
  // The two digits closing each name are the command number that PacketListMenuItemClicked reads
  // back. Renaming an item or changing the length of the prefix breaks its command, while the
  // caption is free to change.
  const struct {
    const char* pCaption;
    const char* pName;
  } packetItems[] = {
      {"Create Packet", "PacketMenuItem01"}, {"Delete Packet", "PacketMenuItem02"}, {"-", ""},
      {"Load Packet", "PacketMenuItem03"},   {"Save Packet", "PacketMenuItem04"},   {"-", ""},
      {"Load Packet List", "PacketMenuItem05"}, {"Save Packet List", "PacketMenuItem06"}, {"-", ""},
      {"Clear Packets", "PacketMenuItem07"},
  };
  for (const auto& item : packetItems) {
    const String strName = item.pName;
    // "Delete Packet" and the separators have no command.
    const bool bCommand = !strName.empty() && strName != "PacketMenuItem02";
    PacketListPopupMenu->pAddItem(item.pCaption, bCommand ? packetCommand : TNotifyEvent())->Name = strName;
  }
  ModelBlockPopupMenu = new TPopupMenu(this);
  const TNotifyEvent blockCommand = [this](TObject* Sender) { BlockMenuItemClick(Sender); };
  ModelBlockPopupMenu->pAddItem("Create Block", blockCommand)->Name = "BlockMenuItem01";
  ModelBlockPopupMenu->pAddItem("Delete Block", blockCommand)->Name = "BlockMenuItem02";

  BlockModelView = new TBlockModelView(this);
  BlockModelView->SetParent(this);
  BlockModelView->SetBounds(0, 0, kClientWidth, kViewHeight);
  BlockModelView->vSetViewMinWidth(kClientWidth);
  BlockModelView->vSetViewMinHeight(kViewHeight);
  BlockModelView->vSetAutoSize(true);
  // The block commands belong to the blocks: the view opens their menu.
  BlockModelView->PopupMenu = ModelBlockPopupMenu;
  // The view reports the row and the block that were clicked, not the definitions behind them; the
  // handler looks those up by name.
  BlockModelView->OnBlockClick = [this](TModel* p_Model, TModelBlock* p_ModelBlock) {
    BlockModelViewBlockClick(p_Model, p_ModelBlock);
  };
  // All other controls start below the view, so a change of its height, such as an added row,
  // needs a new layout.
  BlockModelView->OnResize = [this](TObject*) { vArrangeControls(); };

  PacketListBox = group("Packet List", false);
  PacketList = new TListView(this);
  PacketList->SetParent(PacketListBox);
  PacketList->AddColumn("No", 30);
  PacketList->AddColumn("Name", -1);
  PacketList->SetPopupMenu(PacketListPopupMenu);
  PacketList->OnClick = [this](TObject* Sender) { PacketListClick(Sender); };

  PacketSettingsBox = group("Packet Settings", true);
  PacketNameEdit = edit(PacketSettingsBox, "Packet Name", 20);
  PacketTypeSelect = select(PacketSettingsBox, "Packet Type", 62);
  PacketSettingsOkButton = button(PacketSettingsBox, "Close");
  PacketSettingsOkButton->SetBounds(8, 110, 75, 25);
  PacketSettingsOkButton->OnClick = [this](TObject* Sender) { PacketSettingsOkButtonClick(Sender); };

  BlockSettingsBox = group("Data Block Settings", true);
  BlockNameEdit = edit(BlockSettingsBox, "Block Name", 20);
  BlockTypeSelect = select(BlockSettingsBox, "Block Type", 62);
  BlockDataTypeSelect = select(BlockSettingsBox, "Block Data Type", 104);
  BlockDataTypeSelect->OnChange = [this](TObject* Sender) { BlockDataTypeSelectChange(Sender); };
  BlockDataLengthTypeSelect = select(BlockSettingsBox, "Block Data Length Type", 146);
  BlockDataLengthEdit = edit(BlockSettingsBox, "Block Data Length", 188);
  BlockDataLengthEdit->OnChange = [this](TObject* Sender) { BlockDataLengthEditChange(Sender); };
  // The label helper returns nothing, so the new label is fetched as the last control of the box.
  // No other control may be added to the box between these two statements.
  label(BlockSettingsBox, "bytes", 206);
  pBytesLabel_ = BlockSettingsBox->Controls(BlockSettingsBox->ControlCount() - 1);
  pBytesLabel_->SetBounds(kBoxWidth - 46, 206, 38, 16);
  BlockDataFormatTypeSelect = select(BlockSettingsBox, "Block Data Format Type", 230);
  BlockStaticDataEdit = edit(BlockSettingsBox, "Block Static Data", 272);
  BlockPacketReferenceSelect = select(BlockSettingsBox, "Block Reference Packet", 314);
  BlockSettingsOkButton = button(BlockSettingsBox, "Close");
  BlockSettingsOkButton->SetBounds(8, 362, 75, 25);
  BlockSettingsOkButton->OnClick = [this](TObject* Sender) { BlockSettingsOkButtonClick(Sender); };

  // The splitters stand left of their boxes and show with them.
  for (auto [ppSplitter, pBox] : {std::pair{&MainSplitter1, PacketSettingsBox}, std::pair{&MainSplitter2, BlockSettingsBox}}) {
    // The loop works on the addresses of the splitter members because they are assigned here. Each
    // splitter resizes its own box and, once moved, asks for a new layout so that the packet list
    // takes up the difference.
    auto* pSplitter = new TSplitter(this);
    pSplitter->SetParent(this);
    pSplitter->SetVisible(false);
    pSplitter->ResizedControl = pBox;
    pSplitter->MinSize = 120;
    pSplitter->OnMoved = [this](TObject*) { vArrangeControls(); };
    *ppSplitter = pSplitter;
  }

  CloseEditorButton = button(this, "Exit");
  CloseEditorButton->OnClick = [this](TObject* Sender) { CloseEditorButtonClick(Sender); };
  vArrangeControls();
}

// Places the visible boxes from the right edge inwards and gives the rest to the packet list. At
// 835 by 620 with a view 89 high and only the packet settings open, the box starts at 835 - 237 =
// 598, its splitter at 595, and the list is 595 wide and 590 - 89 = 501 high.
void TGenericProtocolEditorForm::vArrangeControls() {
  const int iWidth = Width();
  const int iHeight = Height();
  // The view sizes itself to its rows; across the window at the least.
  BlockModelView->vSetViewMinWidth(static_cast<std::uint32_t>(std::max(iWidth, 0)));
  BlockModelView->Invalidate();
  // Read only after the minimum width is set, since that may make the view size itself anew.
  const int iTop = BlockModelView->Height();
  const int iBottom = iHeight - kToolBarHeight;
  CloseEditorButton->SetBounds(iWidth - 83, iBottom + 3, 75, 24);
  int iRight = iWidth;
  for (auto [pSplitter, pBox] : {std::pair{MainSplitter1, PacketSettingsBox}, std::pair{MainSplitter2, BlockSettingsBox}}) {
    // The splitter's visibility is set before hidden boxes are skipped, so that a splitter
    // disappears along with its box.
    pSplitter->SetVisible(pBox->Visible());
    if (!pBox->Visible()) continue;
    // Leaves the list at least kMinListWidth beside a single box, but does not squeeze the box
    // below the splitter's minimum for that. A 237 pixel box becomes 200 in a window 300 wide, and
    // 120 in one 150 wide.
    const int iBoxWidth = std::min(pBox->Width(), std::max(iWidth - kMinListWidth, pSplitter->MinSize));
    iRight -= iBoxWidth;
    pBox->SetBounds(iRight, iTop, iBoxWidth, iBottom - iTop);
    vFitBoxContents(pBox);
    iRight -= kSplitterWidth;
    pSplitter->SetBounds(iRight, iTop, kSplitterWidth, iBottom - iTop);
  }
  PacketListBox->SetBounds(0, iTop, iRight, iBottom - iTop);
  // In a very small window the differences can turn negative, so they stop at 0.
  PacketList->SetBounds(8, 18, std::max(iRight - 16, 0), std::max(iBottom - iTop - 26, 0));
  PacketList->SetColumnWidth(0, 30);
}

// Stretches the inputs to the box width less 8 pixels on each side; buttons keep their size. The
// length edit gives up 44 pixels to the unit label beside it: in a 237 pixel box the edit spans 8
// to 185 and the label 191 to 229.
void TGenericProtocolEditorForm::vFitBoxContents(TWinControl* pBox) {
  const int iInner = pBox->Width() - 16;
  for (int i = 0; i < pBox->ControlCount(); ++i) {
    TControl* pControl = pBox->Controls(i);
    if (dynamic_cast<TButton*>(pControl) != nullptr) continue;
    if (pControl == BlockDataLengthEdit) {
      pControl->SetWidth(iInner - 44);
    } else if (pControl == pBytesLabel_) {
      pControl->SetLeft(8 + iInner - 38);
    } else {
      pControl->SetWidth(iInner);
    }
  }
}

// The stored pointer is checked against the list at each call, so a packet that has left the list
// comes back as nullptr. Handlers should go through this method before they use the packet.
TGPDataPacket* TGenericProtocolEditorForm::pGetCurrentPacket() const {
  return bListHolds(pPackets_, pCurrentPacket_) ? pCurrentPacket_ : nullptr;
}

// Valid only as a block of the current packet: an index below the block count proves that the
// packet holds it. A pointer left over from a previously chosen packet therefore yields nullptr.
TGPDataBlock* TGenericProtocolEditorForm::pGetCurrentBlock() const {
  const TGPDataPacket* pPacket = pGetCurrentPacket();
  const bool bHeld = pPacket != nullptr && pPacket->u32GetBlockIndex(pCurrentBlock_) < pPacket->u32GetBlockCount();
  return bHeld ? pCurrentBlock_ : nullptr;
}

// Drops the old list's callbacks before taking the new list, so that a list no longer edited
// cannot call this window. The list is not copied, and passing nullptr simply detaches the editor.
void TGenericProtocolEditorForm::vSetPacketList(TDynamicPacketList* pPackets) {
  vForgetPacketList();
  pPackets_ = pPackets;
  if (pPackets_ == nullptr) return;
  pPackets_->OnChange = [this] { vRefreshPacketList(); };
  for (std::uint32_t i = 0; i < pPackets_->u32GetCount(); ++i) vBindPacket(pPackets_->pGetItem(i));
  // Definitions made before the editor opened get their rows too, so that
  // every listed packet can be shown.
  for (std::uint32_t i = 0; i < pPackets_->u32GetCount(); ++i) vAddModelOf(pPackets_->pGetItem(i));
  vRefreshPacketList();
}

// Both callbacks capture this window, so a packet bound here must be released by
// vForgetPacketList. A block change refills the settings boxes only if that block is the one being
// edited, so other blocks cannot overwrite what is shown.
void TGenericProtocolEditorForm::vBindPacket(TGPDataPacket* pPacket) {
  pPacket->OnPacketChanged = [this](TGPDataPacket*) { vRefreshPacketList(); };
  pPacket->OnBlockChanged = [this](TGPDataPacket* pChanged, TGPDataBlock* pBlock) {
    if (pChanged == pGetCurrentPacket() && pBlock == pGetCurrentBlock()) vFillBlockSettings();
  };
}

void TGenericProtocolEditorForm::vAddModelOf(const TGPDataPacket* pPacket) {
  const String strName = pPacket->strGetPacketName();
  // Rows are found by name: a definition without one, or with the name of
  // one already shown (the component's list takes repeated names), gets no
  // row, which its blocks would otherwise join.
  if (strName.empty() || !BlockModelView->CreateModel(strName)) return;
  TModel* pRow = BlockModelView->pGetModelByName(strName);
  if (pRow == nullptr) return;
  for (std::uint32_t i = 0; i < pPacket->u32GetBlockCount(); ++i) {
    const TGPDataBlock* pBlock = pPacket->pGetBlock(i);
    BlockModelView->CreateBlockToModel(strName, pBlock->strGetBlockName());
    // The drawn block carries only the name of the referenced packet as text; the link itself
    // stays in the definition.
    if (pBlock->bHasReferencePacket()) {
      if (TModelBlock* pModelBlock = pRow->pGetBlockByName(pBlock->strGetBlockName())) {
        pModelBlock->vSetReferenceText(pBlock->pGetReferencePacket()->strGetPacketName());
      }
    }
  }
}

// Detaches without deleting packets and may be called repeatedly, as it returns when no list is
// held. The two current pointers go with the list, since they point into it.
void TGenericProtocolEditorForm::vForgetPacketList() {
  if (pPackets_ == nullptr) return;
  // No callback may outlive the editor it calls.
  pPackets_->OnChange = nullptr;
  for (std::uint32_t i = 0; i < pPackets_->u32GetCount(); ++i) {
    TGPDataPacket* pPacket = pPackets_->pGetItem(i);
    pPacket->OnPacketChanged = nullptr;
    pPacket->OnBlockChanged = nullptr;
  }
  pPackets_ = nullptr;
  pCurrentPacket_ = nullptr;
  pCurrentBlock_ = nullptr;
}

// Rebuilds the rows in list order, one row per packet. PacketListClick uses the row number as an
// index into the packet list, so nothing may be sorted or left out here.
void TGenericProtocolEditorForm::vRefreshPacketList() {
  PacketList->ClearItems();
  if (pPackets_ == nullptr) return;
  vDropStaleReferences(pPackets_);
  for (std::uint32_t i = 0; i < pPackets_->u32GetCount(); ++i) {
    PacketList->AddItem(NorvaBase::strIntToText(i), {pPackets_->pGetItem(i)->strGetPacketName()});
  }
}

// The choice boxes are filled anew each time the window is shown, which also puts each of them
// back on its first entry.
void TGenericProtocolEditorForm::FormShow(TObject*) {
  vRefreshPacketList();
  vFillNames(PacketTypeSelect, GENERAL_PACKET_TYPE_NAMES);
  vFillNames(BlockTypeSelect, BLOCK_TYPE_NAMES);
  vFillNames(BlockDataLengthTypeSelect, BLOCK_DATA_LENGTH_TYPE_NAMES);
  vFillNames(BlockDataTypeSelect, LENGTH_TYPE_NAMES);
  vFillNames(BlockDataFormatTypeSelect, DATA_FORMAT_NAMES);
  vArrangeControls();
}

// The layout has to follow the visibility change, because it also shows or hides the splitter and
// sets the width of the packet list.
void TGenericProtocolEditorForm::vShowPacketSettings(bool bShow) {
  PacketSettingsBox->SetVisible(bShow);
  vArrangeControls();
}

void TGenericProtocolEditorForm::vShowBlockSettings(bool bShow) {
  BlockSettingsBox->SetVisible(bShow);
  vArrangeControls();
}

void TGenericProtocolEditorForm::PacketListClick(TObject*) {
  const int iRow = PacketList->ItemIndex();
  // No selected row or no list gives nullptr, which closes the packet box and leaves no row
  // active. The current block is not reset here; pGetCurrentBlock rejects it once it belongs to a
  // different packet.
  pCurrentPacket_ = pPackets_ != nullptr && iRow >= 0 ? pPackets_->pGetItem(static_cast<std::uint32_t>(iRow)) : nullptr;
  if (pCurrentPacket_ == nullptr) {
    BlockModelView->SetActiveModel("");
    vShowPacketSettings(false);
    return;
  }
  vShowPacketSettings(true);
  // The type box is left alone: it holds the type of the next packet created,
  // and every packet command passes through here first.
  PacketNameEdit->SetText(pCurrentPacket_->strGetPacketName());
  if (!BlockModelView->SetActiveModel(pCurrentPacket_->strGetPacketName())) {
    NorvaBase::vShowExceptionMessage("Cannot set active model", "TGenericProtocolEditorForm::PacketListClick");
  }
}

void TGenericProtocolEditorForm::PacketListPopupMenuPopup(TObject* Sender) { PacketListClick(Sender); }

void TGenericProtocolEditorForm::PacketListMenuItemClicked(TObject* Sender) {
  // Run first so that the current packet matches the selected row before any command acts.
  PacketListClick(Sender);
  switch (iCommandOf(Sender, 15)) {
    case 1: vCreatePacket(); break;
    case 7: vClearPackets(); break;
    default: break;  // no file format exists for the load and save commands
  }
}

void TGenericProtocolEditorForm::vCreatePacket() {
  if (pPackets_ == nullptr) return;
  const auto u8Type = static_cast<TdGeneralPacketType>(u8IndexOf(PacketTypeSelect));
  String strName;
  // Takes the lowest free number: with NewPacket1 and NewPacket3 in the list, the new packet
  // becomes NewPacket2.
  for (std::uint32_t n = 1;; ++n) {
    strName = "NewPacket" + NorvaBase::strIntToText(n);
    if (!pPackets_->bItemExists(strName)) break;
  }
  auto* pPacket = new TGPDataPacket();
  pPacket->vSetPacketName(strName);
  pPacket->vSetGeneralPacketType(u8Type);
  // The packet gets its name and type before it is added, and the same name serves as its key.
  // Later lookups go from the row's name to this key, so the two must match.
  pPackets_->strAddItem(pPacket, strName);
  pCurrentPacket_ = pPacket;
  pCurrentBlock_ = nullptr;
  vBindPacket(pPacket);
  vAddModelOf(pPacket);
  PacketList->SetItemIndex(PacketList->ItemCount() - 1);
  // Keeps the user on the new packet until its box is closed with its button or by choosing a
  // block; both handlers enable the list again.
  PacketListBox->SetEnabled(false);
  PacketNameEdit->SetText(strName);
  PacketTypeSelect->SetItemIndex(u8Type);
  // Hidden directly rather than through vShowBlockSettings, as the next call does the layout for
  // both boxes.
  BlockSettingsBox->SetVisible(false);
  vShowPacketSettings(true);
}

void TGenericProtocolEditorForm::vClearPackets() {
  if (pPackets_ == nullptr) return;
  // The current pointers are dropped before the list is emptied, so that a callback during the
  // clearing finds no current packet or block.
  pCurrentPacket_ = nullptr;
  pCurrentBlock_ = nullptr;
  pPackets_->vClear();
  // No row may stand for a definition that is gone.
  BlockModelView->Clear();
  BlockSettingsBox->SetVisible(false);
  vShowPacketSettings(false);
}

void TGenericProtocolEditorForm::PacketSettingsOkButtonClick(TObject*) {
  TGPDataPacket* pPacket = pGetCurrentPacket();
  if (pPacket == nullptr) return;
  const String strName = PacketNameEdit->Text();
  const TGPDataPacket* pHolder = pPackets_->pGetItemByKey(strName);
  // An empty name, or one that another packet holds, leaves the box open and changes nothing. The
  // packet's own name passes, so closing without an edit works.
  if (strName.empty() || (pHolder != nullptr && pHolder != pPacket)) return;
  const String strOldName = pPacket->strGetPacketName();
  if (strName != strOldName) {
    // The view row, the list key and the packet's own name change together. If one were left
    // behind, a click on a block in this row would no longer lead to its packet.
    BlockModelView->RenameModel(strOldName, strName);
    for (std::uint32_t i = 0; i < pPackets_->u32GetCount(); ++i) {
      if (pPackets_->pGetItem(i) == pPacket) pPackets_->bSetKey(i, strName);
    }
    pPacket->vSetPacketName(strName);
  }
  vShowPacketSettings(false);
  PacketListBox->SetEnabled(true);
}

// Goes from the drawn objects to the definitions: the row's name is the packet's key, and the
// block's text is its name within that packet. A click that leads to no block changes nothing.
void TGenericProtocolEditorForm::BlockModelViewBlockClick(TModel* p_Model, TModelBlock* p_ModelBlock) {
  if (pPackets_ == nullptr || p_Model == nullptr || p_ModelBlock == nullptr) return;
  TGPDataPacket* pPacket = pPackets_->pGetItemByKey(p_Model->strGetModelName());
  TGPDataBlock* pBlock = pPacket != nullptr ? pPacket->pGetBlockByName(p_ModelBlock->strGetLedText()) : nullptr;
  if (pBlock == nullptr) return;
  // Both must be set before the boxes are filled, because vFillBlockSettings takes its block from
  // them.
  pCurrentPacket_ = pPacket;
  pCurrentBlock_ = pBlock;
  vFillBlockSettings();
  // A new packet's box locks the packet list until it is closed; closing it
  // this way must free the list too, or nothing could reopen the box.
  PacketSettingsBox->SetVisible(false);
  PacketListBox->SetEnabled(true);
  vShowBlockSettings(true);
}

void TGenericProtocolEditorForm::vFillBlockSettings() {
  const TGPDataBlock* pBlock = pGetCurrentBlock();
  if (pBlock == nullptr) return;
  BlockNameEdit->SetText(pBlock->strGetBlockName());
  BlockTypeSelect->SetItemIndex(pBlock->u8GetBlockType());
  BlockDataFormatTypeSelect->SetItemIndex(pBlock->u8GetDataFormat());
  BlockDataLengthTypeSelect->SetItemIndex(pBlock->u8GetDataLengthType());
  BlockDataTypeSelect->SetItemIndex(pBlock->u8GetDataType());
  // Two length types have no number to show and get a marker instead. Otherwise a static block
  // shows the length of its actual data, any other block its configured length.
  if (pBlock->u8GetDataLengthType() == dltVariable) {
    BlockDataLengthEdit->SetText(kUnknown);
  } else if (pBlock->u8GetDataLengthType() == dltDefinedByBlock) {
    BlockDataLengthEdit->SetText(kDefined);
  } else {
    BlockDataLengthEdit->SetText(NorvaBase::strIntToText(
        pBlock->bIsStatic() ? pBlock->u32GetBlockDataLength() : pBlock->u32GetDataLength()));
  }
  BlockDataLengthEdit->SetEnabled(!pBlock->bIsStatic());
  if (!pBlock->bIsStatic()) {
    BlockStaticDataEdit->SetText(kUnknown);
  } else {
    // Binary data is shown in escaped form so that unprintable bytes can be displayed and edited;
    // BlockSettingsOkButtonClick turns the text back into bytes.
    const String strData = pBlock->vstrGetBlockData().strGetString();
    BlockStaticDataEdit->SetText(pBlock->u8GetDataFormat() == dfBinary ? NorvaBase::strEscapeText(strData, 4)
                                                                       : strData);
  }
  BlockPacketReferenceSelect->Items()->Clear();
  BlockPacketReferenceSelect->Items()->Add(kNoAssociation);
  // Entry 0 means no reference, so the packet at list index 2 is entry 3. If no packet matches,
  // entry 0 stays selected.
  int iSelected = 0;
  for (std::uint32_t i = 0; pPackets_ != nullptr && i < pPackets_->u32GetCount(); ++i) {
    const TGPDataPacket* pPacket = pPackets_->pGetItem(i);
    BlockPacketReferenceSelect->Items()->Add(pPacket->strGetPacketName());
    if (pPacket == pBlock->pGetReferencePacket()) iSelected = static_cast<int>(i) + 1;
  }
  BlockPacketReferenceSelect->SetItemIndex(iSelected);
}

// Works in three stages: check the input, read all boxes into locals, then apply. A failed check
// shows a message and returns with the block untouched and the box still open.
void TGenericProtocolEditorForm::BlockSettingsOkButtonClick(TObject*) {
  TGPDataPacket* pPacket = pGetCurrentPacket();
  TGPDataBlock* pBlock = pGetCurrentBlock();
  if (pPacket == nullptr || pBlock == nullptr) return;
  // Everything is checked before anything is applied.
  const String strName = BlockNameEdit->Text();
  const TGPDataBlock* pHolder = pPacket->pGetBlockByName(strName);
  if (strName.empty() || (pHolder != nullptr && pHolder != pBlock)) {
    NorvaBase::vShowExceptionMessage("Block name '" + strName + "' is empty or already used", kWhereBlockOk);
    return;
  }
  const String strLength = BlockDataLengthEdit->Text();
  // A marker left in the box is not an error; it means that the stored length is to stay as it is.
  const bool bLengthGiven = strLength != kUnknown && strLength != kDefined;
  // Nine digits give at most 999999999, which fits a 32-bit int; a tenth digit could go past its
  // limit of 2147483647.
  if (bLengthGiven && (strLength.empty() || strLength.size() > 9 ||
                       !std::all_of(strLength.begin(), strLength.end(), NorvaBase::bIsDigit))) {
    NorvaBase::vShowExceptionMessage("Invalid block data length '" + strLength + "'", kWhereBlockOk);
    return;
  }
  const int iReference = BlockPacketReferenceSelect->ItemIndex();
  TGPDataPacket* pReference = nullptr;
  if (iReference > 0 && pPackets_ != nullptr) {
    pReference = pPackets_->pGetItemByKey(BlockPacketReferenceSelect->Text());
    // Prevents circular references. If packet A already refers to B, choosing A in a block of B is
    // refused, and so is choosing the packet that owns the block.
    if (pReference == pPacket || (pReference != nullptr && pReference->bRefersTo(pPacket))) {
      NorvaBase::vShowExceptionMessage("Packet '" + BlockPacketReferenceSelect->Text() + "' refers back to packet '" +
                     pPacket->strGetPacketName() + "'",
                 kWhereBlockOk);
      return;
    }
  }

  // Read before applying: every change refills the boxes from the block.
  const std::uint8_t u8BlockType = u8IndexOf(BlockTypeSelect);
  const std::uint8_t u8DataType = u8IndexOf(BlockDataTypeSelect);
  const std::uint8_t u8LengthType = u8IndexOf(BlockDataLengthTypeSelect);
  const std::uint8_t u8Format = u8IndexOf(BlockDataFormatTypeSelect);
  const String strStatic = BlockStaticDataEdit->Text();

  const String strOldName = pBlock->strGetBlockName();
  // The view shows the block in the row of its packet's name, under its own.
  TModel* pRow = BlockModelView->pGetModelByName(pPacket->strGetPacketName());
  // Looked up before the rename, while the old name still finds it; the pointer is used again
  // below for the reference text.
  TModelBlock* pModelBlock = pRow != nullptr ? pRow->pGetBlockByName(strOldName) : nullptr;
  if (strName != strOldName) {
    pPacket->bRenameBlock(pBlock, strName);
    if (pRow != nullptr) pRow->bRenameBlock(strOldName, strName);
  }
  pBlock->vSetBlockType(u8BlockType);
  pBlock->vSetDataType(u8DataType);
  pBlock->vSetDataLengthType(u8LengthType);
  pBlock->vSetDataFormat(u8Format);
  // Asked after the new types are applied, so the block's new state decides whether the typed
  // length or the static data is stored.
  if (bLengthGiven && !pBlock->bIsStatic()) pBlock->vSetDataLength(static_cast<std::uint32_t>(StrToInt(strLength)));
  // A block that has just become static may still show the marker, which must not be stored as its
  // data.
  if (pBlock->bIsStatic() && strStatic != kUnknown) {
    pBlock->vSetBlockData(pBlock->u8GetDataFormat() == dfBinary ? NorvaBase::strUnescapeHex(strStatic) : strStatic);
  }
  // Applied even when it is nullptr, which is how choosing no association removes an earlier link.
  pBlock->vSetReferencePacket(pReference);
  if (pModelBlock != nullptr) {
    pModelBlock->vSetReferenceText(pReference != nullptr ? pReference->strGetPacketName() : String());
  }
  pPacket->vUpdatePacket();
  BlockSettingsBox->SetVisible(false);
  vArrangeControls();
}

void TGenericProtocolEditorForm::BlockDataTypeSelectChange(TObject*) {
  const TGPDataBlock* pBlock = pGetCurrentBlock();
  if (pBlock != nullptr) BlockDataLengthEdit->SetEnabled(!pBlock->bIsStatic());
}

void TGenericProtocolEditorForm::BlockDataLengthEditChange(TObject*) {
  const TGPDataBlock* pBlock = pGetCurrentBlock();
  if (pBlock == nullptr || !pBlock->bIsStatic()) return;
  const String strLength = NorvaBase::strIntToText(pBlock->u32GetBlockDataLength());
  // Puts back the real length when a user types over that of a static block. Setting the text can
  // raise this event again; the comparison ends the cycle, as the second pass finds equal texts.
  if (BlockDataLengthEdit->Text() != strLength) BlockDataLengthEdit->SetText(strLength);
}

// Acts on the view's active row, not on the packet list selection, and finds the packet through
// the row's name.
void TGenericProtocolEditorForm::BlockMenuItemClick(TObject* Sender) {
  TModel* pRow = BlockModelView->GetActiveModel();
  TGPDataPacket* pPacket =
      pRow != nullptr && pPackets_ != nullptr ? pPackets_->pGetItemByKey(pRow->strGetModelName()) : nullptr;
  if (pPacket == nullptr) return;
  const String strRowName = pRow->strGetModelName();
  switch (iCommandOf(Sender, 14)) {
    case 1: {
      const String strName = "NewBlock_" + NorvaBase::strRandomHex(4);
      // The block is drawn only if the packet accepted it, so a refused name leaves no drawn block
      // without a definition.
      if (pPacket->pAddBlock(strName) != nullptr) {
        BlockModelView->CreateBlockToModel(strRowName, strName);
        pPacket->vUpdatePacket();
      }
      break;
    }
    case 2: {
      const TModelBlock* pModelBlock = pRow->pGetActiveBlock();
      if (pModelBlock == nullptr) break;
      const String strName = pModelBlock->strGetLedText();
      TGPDataBlock* pBlock = pPacket->pGetBlockByName(strName);
      // The editor lets go of the block and closes its box before the deletion, so no pointer to a
      // deleted block remains. Should both pointers be null, this merely hides the box.
      if (pBlock == pCurrentBlock_) {
        pCurrentBlock_ = nullptr;
        vShowBlockSettings(false);
      }
      if (pBlock != nullptr) pPacket->bDeleteBlock(pBlock);
      BlockModelView->DeleteBlockFromModel(strRowName, strName);
      break;
    }
    default:
      break;
  }
}

void TGenericProtocolEditorForm::CloseEditorButtonClick(TObject*) {
  // Detached before closing so that later changes to the list no longer reach this window. To edit
  // again, vSetPacketList has to be called anew; until then the commands find no list and return.
  vForgetPacketList();
  Close();
}
