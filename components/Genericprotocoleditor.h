// TGenericProtocolEditorForm: edits the packet definitions of a
// TGenericProtocol. The definitions are listed by name; the selected one is
// shown as a row of blocks in a TBlockModelView, and side boxes edit the
// settings of a packet and of a block.
//
// The editor works on a packet list it does not own, given by
// vSetPacketList, and binds the list's and the definitions' callbacks to
// itself until it forgets the list (Exit, or its destruction). It keeps the
// current packet and block only while they are still in the list: a
// definition or block cleared or deleted is never acted on. A name change
// keys the definition (or block) anew. A reference that would make a
// definition reach itself is refused. Errors show their "Exception Error =>"
// texts in the error box. The block commands ("Create Block", "Delete
// Block") open with a right click on the block view; the packet commands
// with one on the packet list. GUI thread only.
#pragma once

#include "components/Blockmodelview.h"
#include "components/Genericprotocol.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

class TGenericProtocolEditorForm : public TForm {
 public:
  explicit TGenericProtocolEditorForm(TComponent* AOwner);
  ~TGenericProtocolEditorForm() override;

  // Takes the list to edit and makes a row of blocks for every definition.
  void vSetPacketList(TDynamicPacketList* pPackets);

  TBlockModelView* BlockModelView;
  TGroupBox* PacketListBox;
  TListView* PacketList;
  TSplitter* MainSplitter1;
  TGroupBox* PacketSettingsBox;
  TEdit* PacketNameEdit;
  TComboBox* PacketTypeSelect;
  TButton* PacketSettingsOkButton;
  TSplitter* MainSplitter2;
  TGroupBox* BlockSettingsBox;
  TEdit* BlockNameEdit;
  TComboBox* BlockTypeSelect;
  TComboBox* BlockDataTypeSelect;
  TComboBox* BlockDataLengthTypeSelect;
  TEdit* BlockDataLengthEdit;
  TComboBox* BlockDataFormatTypeSelect;
  TEdit* BlockStaticDataEdit;
  TComboBox* BlockPacketReferenceSelect;
  TButton* BlockSettingsOkButton;
  TButton* CloseEditorButton;
  TPopupMenu* PacketListPopupMenu;
  TPopupMenu* ModelBlockPopupMenu;

  void FormShow(TObject* Sender);
  void PacketListClick(TObject* Sender);
  void PacketListPopupMenuPopup(TObject* Sender);
  void PacketListMenuItemClicked(TObject* Sender);
  void PacketSettingsOkButtonClick(TObject* Sender);
  void BlockModelViewBlockClick(TModel* p_Model, TModelBlock* p_ModelBlock);
  void BlockSettingsOkButtonClick(TObject* Sender);
  void BlockDataTypeSelectChange(TObject* Sender);
  void BlockDataLengthEditChange(TObject* Sender);
  void BlockMenuItemClick(TObject* Sender);
  void CloseEditorButtonClick(TObject* Sender);

  // The packet and block being edited; null once they have left the list.
  TGPDataPacket* pGetCurrentPacket() const;
  TGPDataBlock* pGetCurrentBlock() const;

 private:
  void vBuildControls();
  void vArrangeControls();
  // Stretches a settings box's fields to its width.
  void vFitBoxContents(TWinControl* pBox);
  void vBindPacket(TGPDataPacket* pPacket);
  void vAddModelOf(const TGPDataPacket* pPacket);
  void vForgetPacketList();
  void vRefreshPacketList();
  void vFillBlockSettings();
  void vCreatePacket();
  void vClearPackets();
  void vShowPacketSettings(bool bShow);
  void vShowBlockSettings(bool bShow);

  TDynamicPacketList* pPackets_ = nullptr;
  TGPDataPacket* pCurrentPacket_ = nullptr;
  TGPDataBlock* pCurrentBlock_ = nullptr;
  TControl* pBytesLabel_ = nullptr;
};
