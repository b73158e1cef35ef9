// TBlockModelView: named rows (TModel), each a horizontal chain of blocks
// (TModelBlock, an LED showing the block's name). A block may refer to
// another row by name; clicking it opens that row below and joins the two
// with reference lines, so a chain of references unfolds downwards. Only the
// rows in the active-row list are shown, top to bottom; the active row wears
// a frame.
//
// Ownership: the view owns its rows (deleting one deletes its blocks); the
// blocks are child controls of the view and die with their row. Rows handed
// out by the view live until they are deleted or the view is cleared.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "components/Led.h"
#include "foundation/DynamicList.h"
#include "platform/CustomControls.h"

class TPopupMenu;
class TModel;
class TModelBlock;
class TBlockModelView;

using TModelBlockEvent = std::function<void(TModelBlock* p_ModelBlock)>;
using TModelEvent = std::function<void(TModel* p_Model)>;
using TModelBlockOfModelEvent = std::function<void(TModel* p_Model, TModelBlock* p_ModelBlock)>;

// One block: an auto-sized rectangular LED with its name as text. Its OFF
// colour tells whether it refers to a row, its ON colour that it is active.
class TModelBlock : public TLed {
 public:
  explicit TModelBlock(TComponent* AOwner);
  ~TModelBlock() override;

  TModelBlockEvent OnBlockClick;
  TModelBlockEvent OnReferenceChange;

  void vSetActive(bool bActive);
  bool bGetActive() const { return u8Active_ == 1; }
  void vSetBlockColor(TColor tdColor);
  void vSetActiveColor(TColor tdColor);
  void vSetRefColor(TColor tdColor) { tdRefColor_ = tdColor; }
  // "0" (as at construction) or "" means no reference.
  void vSetReferenceText(const String& strText);
  String strGetReferenceText() const { return strReferenceText_; }

 private:
  TColor tdBlockColor_ = clGreen;
  TColor tdActiveColor_ = clLime;
  TColor tdRefColor_ = clYellow;
  String strReferenceText_ = "0";
  std::uint8_t u8Active_ = 0;
};

using TModelBlockList = TDynamicList<TModelBlock>;

// One row: its blocks stand left to right from x = 8, neighbours sharing
// their border pixel, at the row's top + 8.
class TModel {
 public:
  TModel(TBlockModelView* pView, const String& strName);
  TModel(const TModel&) = delete;
  TModel& operator=(const TModel&) = delete;
  ~TModel();

  TModelEvent OnChange;
  TModelEvent OnActive;
  TModelEvent OnDeactive;
  TModelBlockOfModelEvent OnBlockClick;
  TModelBlockOfModelEvent OnBlockChange;

  String strGetModelName() const { return strName_; }
  void vSetModelName(const String& strName) { strName_ = strName; }

  bool pAddBlock(const String& strName);
  bool bDeleteBlock(const String& strName);
  // Gives the block a new text and key; false for an empty text or one
  // another block of the row holds.
  bool bRenameBlock(const String& strName, const String& strNewName);
  TModelBlock* pGetBlock(std::uint32_t u32Index) const { return blocks_.pGetItem(u32Index); }
  TModelBlock* pGetBlockByName(const String& strName) const { return blocks_.pGetItemByKey(strName); }
  std::uint32_t u32GetBlockCount() const { return blocks_.u32GetCount(); }
  TModelBlock* pGetBlockByReference(const String& strName) const;

  TModelBlock* pGetActiveBlock() const { return pActiveBlock_; }
  void vSetActiveBlock(const String& strName);

  void vSetVisible(bool bVisible);
  bool bGetVisible() const { return u8Visible_ == 1; }
  void vSetTop(std::uint32_t u32Top);
  std::uint32_t u32GetTop() const { return u32Top_; }
  void vSetHeight(std::uint32_t u32Height);
  void vSetBlockColor(TColor tdColor);
  void vSetActiveBlockColor(TColor tdColor);
  void vSetRefBlockColor(TColor tdColor);
  void vSetActive(bool bActive);
  bool bGetActive() const { return u8Active_ == 1; }

  // From the first block's left and top to the last block's right, with the
  // first block's bottom; empty at (0, 0) without blocks.
  TRect GetModelRect() const;
  std::uint32_t u32GetWidth() const;

 private:
  void vBlockClick(TModelBlock* pBlock);
  void vBlockReferenceChange(TModelBlock* pBlock);
  void vLayoutBlocks();
  void vDoChange();

  TModelBlockList blocks_;
  TModelBlock* pActiveBlock_ = nullptr;
  TBlockModelView* pView_;
  TColor tdBlockColor_ = clGreen;
  TColor tdActiveBlockColor_ = clLime;
  TColor tdRefBlockColor_ = clYellow;
  String strName_;
  std::uint32_t u32Top_ = 8;
  std::uint32_t u32Height_ = 20;
  std::uint8_t u8Active_ = 0;
  std::uint8_t u8Visible_ = 0;
};

using TDynamicModelList = TDynamicList<TModel>;

class TBlockModelView : public TCustomControl {
 public:
  explicit TBlockModelView(TComponent* AOwner);
  ~TBlockModelView() override;

  std::function<void(TObject* Sender)> OnModelListChanged;
  TModelEvent OnModelClick;
  TModelEvent OnModelChange;
  TModelBlockOfModelEvent OnBlockClick;
  TModelBlockOfModelEvent OnBlockChange;
  // Opened by a right-button release over the view; not owned.
  TPopupMenu* PopupMenu = nullptr;

  bool CreateModel(const String& strName);
  // Binds and appends an existing row; the view takes it over.
  void AddModel(const String& strName, TModel* pModel);
  bool DeleteModel(const String& strName);
  bool DeleteActiveModel();
  // Renames a row and every reference to it; false for an empty name, one
  // another row holds, or no such row.
  bool RenameModel(const String& strName, const String& strNewName);
  bool CreateBlockToModel(const String& strModelName, const String& strBlockName);
  bool DeleteBlockFromModel(const String& strModelName, const String& strBlockName);
  bool DeleteBlock(const String& strBlockName);
  bool DeleteActiveBlock();
  void Clear();

  TModel* GetActiveModel() const { return pActiveModel_; }
  TModelBlock* GetActiveBlock() const;
  TModel* pGetModelByName(const String& strName) const { return models_.pGetItemByKey(strName); }
  // The first row that holds a block of that name.
  TModel* pGetModel(const String& strBlockName) const;
  std::uint32_t u32GetModelCount() const { return models_.u32GetCount(); }
  TModel* pGetModelAt(std::uint32_t u32Index) const { return models_.pGetItem(u32Index); }
  std::uint32_t u32GetModelWidth(const String& strName) const;
  std::uint32_t u32GetModelIndex(const String& strName) const;
  // The shown rows, top to bottom.
  std::uint32_t u32GetActiveModelCount() const { return activeModels_.u32GetCount(); }
  TModel* pGetActiveModelAt(std::uint32_t u32Index) const { return activeModels_.pGetItem(u32Index); }

  void vSetActiveModel(const String& strName);
  bool SetActiveModel(const String& strName);

  void vSetModelHeight(std::uint32_t u32Height);
  void vSetModelSpace(std::uint32_t u32Space);
  void vSetBlockColor(TColor tdColor);
  void vSetActiveBlockColor(TColor tdColor);
  void vSetRefBlockColor(TColor tdColor);
  void vSetRefLineColor(TColor tdColor);
  void vSetActiveModelColor(TColor tdColor);
  void vSetAutoSize(bool bAutoSize);
  void vSetViewMinWidth(std::uint32_t u32Width);
  void vSetViewMinHeight(std::uint32_t u32Height);
  std::uint32_t u32GetModelHeight() const { return u32ModelHeight_; }
  std::uint32_t u32GetModelSpace() const { return u32ModelSpace_; }
  TColor tdGetBlockColor() const { return tdBlockColor_; }
  TColor tdGetActiveBlockColor() const { return tdActiveBlockColor_; }
  TColor tdGetRefBlockColor() const { return tdRefBlockColor_; }
  TColor tdGetRefLineColor() const { return tdRefLineColor_; }
  TColor tdGetActiveModelColor() const { return tdActiveModelColor_; }
  bool bGetAutoSize() const { return bAutoSize_; }

  void vDoModelChange(TModel* pModel);
  void vDoModelBlockChange(TModel* pModel, TModelBlock* pBlock);
  void vDoModelListChange();
  void vDoModelClick(TModel* pModel);
  void vDoModelBlockClick(TModel* pModel, TModelBlock* pBlock);
  void vOnModelActive(TModel*) {}
  void vOnModelDeactive(TModel*) {}
  void vDoMouseUp(TMouseButton Button, int X, int Y);

 protected:
  void Paint() override;
  void Resize() override;

 private:
  void vBindModel(TModel* pModel);
  void vRemoveFromActive(const TModel* pModel);
  // The row's place among the shown rows; their count when it is not shown.
  std::uint32_t u32GetActivePosition(const TModel* pModel) const;
  // Closes the shown rows from the last back to the position (inclusive).
  void vCloseActiveModelsFrom(std::uint32_t u32Position);
  // Places the shown rows and sizes the view, then draws it: a hidden view
  // is not painted, yet its rows' places must follow every change.
  void vRefresh();
  void vArrangeModels();
  void vDrawModelView();
  void vApplyAutoSize();

  TDynamicModelList models_;
  TDynamicModelList activeModels_;  // does not own its rows
  TModel* pActiveModel_ = nullptr;
  TColor tdBlockColor_ = clGreen;
  TColor tdActiveBlockColor_ = clLime;
  TColor tdRefBlockColor_ = clYellow;
  TColor tdRefLineColor_ = clBlue;
  TColor tdActiveModelColor_ = clRed;
  std::uint32_t u32ModelHeight_ = 20;
  std::uint32_t u32ModelSpace_ = 30;
  std::uint32_t u32ViewMinWidth_ = 400;
  std::uint32_t u32ViewMinHeight_ = 100;
  bool bAutoSize_ = false;
};
