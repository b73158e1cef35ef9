/*
 * Shows rows of named blocks in which a block can refer to another row by name; clicking such a
 * block opens that row below. The view's models_ list owns the rows and each row's list owns its
 * blocks, while activeModels_ borrows the rows now on screen, ordered from top to bottom. A click
 * travels from the block to its row, which marks the block active, and on to the view, which
 * closes or opens rows and then tells its own listener. Most changes end in vRefresh, which places
 * the shown rows and repaints. A row must leave activeModels_ before models_ deletes it, since
 * drawing follows those borrowed pointers.
 */
#include "components/Blockmodelview.h"

#include <algorithm>

#include "foundation/NorvaBase.h"
#include "platform/Menus.h"

namespace {

constexpr int kMargin = 8;

// The text "0" stands for no reference. Any other text, an empty one included, is looked up as a
// row name and may find nothing.
bool bIsReference(const String& strText) { return strText != "0"; }

// The object's index in the list; the count when the list does not hold it.
template <typename T>
std::uint32_t u32IndexOf(const TDynamicList<T>& list, const T* pObject) {
  // Objects are compared by address, not by key, so the result does not depend on names. Callers
  // use the returned count as the position of an object that is not in the list.
  std::uint32_t i = 0;
  while (i < list.u32GetCount() && list.pGetItem(i) != pObject) ++i;
  return i;
}

}  // namespace

// ----------------------------------------------------------------- TModelBlock

TModelBlock::TModelBlock(TComponent* AOwner) : TLed(AOwner) {
  // A block starts hidden and pAddBlock shows it once it is placed, if its row is visible.
  SetVisible(false);
  vSetAutoSize(true);
  // The lit state belongs to the row, which keeps one active block; a block that toggled itself on
  // a click would get out of step with it.
  vSetChangeStateOnClick(false);
  vSetLedTextEnabled(true);
  vSetLedShape(lsRectangle);
  OnLedClick = [this](TObject*) {
    if (OnBlockClick) OnBlockClick(this);
  };
}

TModelBlock::~TModelBlock() = default;

void TModelBlock::vSetActive(bool bActive) {
  u8Active_ = bActive ? 1 : 0;
  // Active and inactive are the LED's ON and OFF states, so the active colour is the ON colour,
  // and the plain and reference colours take turns as the OFF colour.
  vSetLedState(bActive);
}

void TModelBlock::vSetBlockColor(TColor tdColor) {
  tdBlockColor_ = tdColor;
  vSetOFFColor(tdColor);
}

void TModelBlock::vSetActiveColor(TColor tdColor) {
  tdActiveColor_ = tdColor;
  vSetONColor(tdColor);
}

void TModelBlock::vSetReferenceText(const String& strText) {
  strReferenceText_ = strText;
  // Only the OFF colour changes, so a block that is active now shows its new colour once it is
  // deactivated. The event fires even when the same text is set again.
  vSetOFFColor(strText.empty() ? tdBlockColor_ : tdRefColor_);
  if (OnReferenceChange) OnReferenceChange(this);
}

// ---------------------------------------------------------------------- TModel

TModel::TModel(TBlockModelView* pView, const String& strName)
    : blocks_("TModel"), pView_(pView), strName_(strName) {}

TModel::~TModel() {
  // List events go off first, so that deleting the blocks does not signal from a row that is being
  // destroyed.
  blocks_.u8EventsEnabled = 0;
  blocks_.vClear();
}

bool TModel::pAddBlock(const String& strName) {
  // A name identifies a block within its row, both as list key and as LED text, so a second one is
  // refused.
  if (blocks_.bItemExists(strName)) return false;
  // The view is owner and parent so that the block is drawn there, but the row's list is what
  // deletes it, before the view itself goes.
  auto* pBlock = new TModelBlock(pView_);
  pBlock->SetParent(pView_);
  pBlock->SetBounds(pBlock->Left(), static_cast<int>(u32Top_) + kMargin, pBlock->Width(),
                    static_cast<int>(u32Height_));
  pBlock->vSetLedText(strName);
  pBlock->vSetBlockColor(tdBlockColor_);
  pBlock->vSetActiveColor(tdActiveBlockColor_);
  pBlock->vSetRefColor(tdRefBlockColor_);
  // The handlers capture the row, which is valid as long as they can be called because the row
  // deletes its blocks in its own destructor.
  pBlock->OnBlockClick = [this](TModelBlock* p) { vBlockClick(p); };
  pBlock->OnReferenceChange = [this](TModelBlock* p) { vBlockReferenceChange(p); };
  blocks_.strAddItem(pBlock, strName);
  pBlock->SetVisible(u8Visible_ == 1);
  // The blocks are placed before the change is reported, since the view measures the row from
  // their positions.
  vLayoutBlocks();
  vDoChange();
  return true;
}

bool TModel::bDeleteBlock(const String& strName) {
  for (std::uint32_t i = 0; i < blocks_.u32GetCount(); ++i) {
    if (blocks_.pGetListItem(i)->strGetKey() != strName) continue;
    // A block left lit after the row forgot it would offer itself to
    // "Delete Block" and do nothing.
    if (pActiveBlock_ != nullptr) pActiveBlock_->vSetActive(false);
    pActiveBlock_ = nullptr;
    // The active pointer was dropped above, whichever block it named, so it cannot be left
    // pointing at a deleted one.
    blocks_.bDelete(i);
    vLayoutBlocks();
    vDoChange();
    return true;
  }
  return false;
}

bool TModel::bRenameBlock(const String& strName, const String& strNewName) {
  TModelBlock* pBlock = pGetBlockByName(strName);
  if (pBlock == nullptr || strNewName.empty()) return false;
  // Keeping the same name counts as success and must be tested before the duplicate check, which
  // would find the block itself.
  if (strNewName == strName) return true;
  if (blocks_.bItemExists(strNewName)) return false;
  // Key and LED text have to change together: a click looks the block up in the list by its LED
  // text.
  blocks_.bSetKey(u32IndexOf(blocks_, pBlock), strNewName);
  pBlock->vSetLedText(strNewName);
  // A new text can change the block's width, which moves every block to its right.
  vLayoutBlocks();
  vDoChange();
  return true;
}

TModelBlock* TModel::pGetBlockByReference(const String& strName) const {
  for (std::uint32_t i = 0; i < blocks_.u32GetCount(); ++i) {
    // When several blocks refer to the same row, the first in list order is returned, and the view
    // draws its lines from that one.
    if (blocks_.pGetItem(i)->strGetReferenceText() == strName) return blocks_.pGetItem(i);
  }
  return nullptr;
}

void TModel::vSetActiveBlock(const String& strName) {
  // The old block goes dark before the lookup, so a name the row does not hold leaves it without
  // an active block.
  if (pActiveBlock_ != nullptr) pActiveBlock_->vSetActive(false);
  pActiveBlock_ = blocks_.pGetItemByKey(strName);
  if (pActiveBlock_ != nullptr) pActiveBlock_->vSetActive(true);
}

void TModel::vSetVisible(bool bVisible) {
  u8Visible_ = bVisible ? 1 : 0;
  for (std::uint32_t i = 0; i < blocks_.u32GetCount(); ++i) blocks_.pGetItem(i)->SetVisible(bVisible);
  // A block sizes itself to its text when it is first drawn, which a
  // hidden block never is: the places follow the sizes.
  vLayoutBlocks();
}

void TModel::vSetTop(std::uint32_t u32Top) {
  u32Top_ = u32Top;
  for (std::uint32_t i = 0; i < blocks_.u32GetCount(); ++i) {
    // The row position excludes the margin: a row top of 50 puts its blocks at 58.
    blocks_.pGetItem(i)->SetTop(static_cast<int>(u32Top) + kMargin);
  }
}

void TModel::vSetHeight(std::uint32_t u32Height) {
  u32Height_ = u32Height;
  for (std::uint32_t i = 0; i < blocks_.u32GetCount(); ++i) {
    blocks_.pGetItem(i)->SetHeight(static_cast<int>(u32Height));
  }
}

void TModel::vSetBlockColor(TColor tdColor) {
  tdBlockColor_ = tdColor;
  for (std::uint32_t i = 0; i < blocks_.u32GetCount(); ++i) blocks_.pGetItem(i)->vSetBlockColor(tdColor);
}

void TModel::vSetActiveBlockColor(TColor tdColor) {
  tdActiveBlockColor_ = tdColor;
  for (std::uint32_t i = 0; i < blocks_.u32GetCount(); ++i) blocks_.pGetItem(i)->vSetActiveColor(tdColor);
}

void TModel::vSetRefBlockColor(TColor tdColor) {
  tdRefBlockColor_ = tdColor;
  for (std::uint32_t i = 0; i < blocks_.u32GetCount(); ++i) blocks_.pGetItem(i)->vSetRefColor(tdColor);
}

void TModel::vSetActive(bool bActive) {
  u8Active_ = bActive ? 1 : 0;
  if (bActive) {
    // Activating a row also shows it, but deactivating does not hide it: a row can stay on screen
    // while another one is active. Hiding is left to the view.
    vSetVisible(true);
    if (OnActive) OnActive(this);
    return;
  }
  if (pActiveBlock_ != nullptr) pActiveBlock_->vSetActive(false);
  pActiveBlock_ = nullptr;
  for (std::uint32_t i = 0; i < blocks_.u32GetCount(); ++i) blocks_.pGetItem(i)->vSetActive(false);
  if (OnDeactive) OnDeactive(this);
}

TRect TModel::GetModelRect() const {
  const TModelBlock* pFirst = blocks_.pGetItem(0);
  if (pFirst == nullptr) return TRect();
  const TModelBlock* pLast = blocks_.pGetItem(blocks_.u32GetCount() - 1);
  // Relies on vLayoutBlocks having placed the blocks from left to right in list order. Two blocks
  // 50 and 60 wide start at 8 and 57, so the right side is 117. A row without blocks gives an
  // empty rectangle.
  return TRect(pFirst->Left(), pFirst->Top(), pLast->Left() + pLast->Width(), pFirst->Top() + pFirst->Height());
}

std::uint32_t TModel::u32GetWidth() const {
  std::uint32_t u32Width = 0;
  for (std::uint32_t i = 0; i < blocks_.u32GetCount(); ++i) {
    // The plain sum of the widths, without the one-pixel overlaps: blocks of 50 and 60 give 110,
    // while the row's rectangle is 109 wide.
    u32Width += static_cast<std::uint32_t>(blocks_.pGetItem(i)->Width());
  }
  return u32Width;
}

void TModel::vBlockClick(TModelBlock* pBlock) {
  // Clicking the block that is already active keeps it active, yet the click is still reported, so
  // the view can close the rows below it again.
  if (pActiveBlock_ == nullptr || pActiveBlock_->strGetLedText() != pBlock->strGetLedText()) {
    vSetActiveBlock(pBlock->strGetLedText());
  }
  if (OnBlockClick) OnBlockClick(this, pActiveBlock_);
}

void TModel::vBlockReferenceChange(TModelBlock* pBlock) {
  if (OnBlockChange) OnBlockChange(this, pBlock);
}

void TModel::vLayoutBlocks() {
  int iLeft = kMargin;
  for (std::uint32_t i = 0; i < blocks_.u32GetCount(); ++i) {
    TModelBlock* pBlock = blocks_.pGetItem(i);
    pBlock->SetLeft(iLeft);
    // Neighbours overlap by one pixel so that their borders fall on one line instead of doubling.
    iLeft += pBlock->Width() - 1;
  }
}

void TModel::vDoChange() {
  if (OnChange) OnChange(this);
}

// ------------------------------------------------------------- TBlockModelView

TBlockModelView::TBlockModelView(TComponent* AOwner)
    : TCustomControl(AOwner), models_("TBlockModelView"), activeModels_("TBlockModelView active") {
  // The shown rows belong to models_. Without this, taking a row off the screen would delete it.
  activeModels_.vSetOwnsObjects(false);
  SetColor(clWhite);
  SetBounds(Left(), Top(), 400, 100);
  OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) { vDoMouseUp(Button, X, Y); };
  vRefresh();
}

TBlockModelView::~TBlockModelView() {
  // The rows delete their blocks, which are also our children: they go
  // first, while the view is whole.
  activeModels_.u8EventsEnabled = 0;
  // The borrowed pointers and the active row are let go before models_ deletes the rows they refer
  // to.
  activeModels_.vClear();
  models_.u8EventsEnabled = 0;
  pActiveModel_ = nullptr;
  models_.vClear();
}

void TBlockModelView::vBindModel(TModel* pModel) {
  // Rows that already have blocks pass these settings on to them, and blocks added later take them
  // from the row.
  pModel->vSetHeight(u32ModelHeight_);
  pModel->vSetBlockColor(tdBlockColor_);
  pModel->vSetActiveBlockColor(tdActiveBlockColor_);
  pModel->vSetRefBlockColor(tdRefBlockColor_);
  // The handlers capture the view, which deletes its rows in its own destructor and so outlives
  // them.
  pModel->OnChange = [this](TModel* p) { vDoModelChange(p); };
  pModel->OnActive = [this](TModel* p) { vOnModelActive(p); };
  pModel->OnDeactive = [this](TModel* p) { vOnModelDeactive(p); };
  pModel->OnBlockClick = [this](TModel* p, TModelBlock* b) { vDoModelBlockClick(p, b); };
  pModel->OnBlockChange = [this](TModel* p, TModelBlock* b) { vDoModelBlockChange(p, b); };
}

bool TBlockModelView::CreateModel(const String& strName) {
  if (models_.bItemExists(strName)) return false;
  AddModel(strName, new TModel(this, strName));
  return true;
}

void TBlockModelView::AddModel(const String& strName, TModel* pModel) {
  vBindModel(pModel);
  // The list takes over the row. The key has to equal the row's own name, since clicks and
  // deletions look the row up by strGetModelName. The row is not placed among the shown ones here.
  models_.strAddItem(pModel, strName);
  vRefresh();
  vDoModelListChange();
}

bool TBlockModelView::DeleteModel(const String& strName) {
  TModel* pModel = models_.pGetItemByKey(strName);
  if (pModel == nullptr) return false;
  vSetActiveModel("");
  // The row has to leave the shown list while it still exists; the next arranging would otherwise
  // move the blocks of a deleted row.
  vRemoveFromActive(pModel);
  models_.bDeleteByKey(strName);
  vRefresh();
  vDoModelListChange();
  return true;
}

bool TBlockModelView::DeleteActiveModel() {
  if (pActiveModel_ == nullptr) return false;
  DeleteModel(pActiveModel_->strGetModelName());
  const std::uint32_t u32Count = activeModels_.u32GetCount();
  // The lowest row still shown takes over. With A, B and C shown and B deleted, C becomes active.
  if (u32Count > 0) vSetActiveModel(activeModels_.pGetItem(u32Count - 1)->strGetModelName());
  vRefresh();
  return true;
}

bool TBlockModelView::RenameModel(const String& strName, const String& strNewName) {
  TModel* pModel = models_.pGetItemByKey(strName);
  if (pModel == nullptr || strNewName.empty()) return false;
  if (strNewName == strName) return true;
  if (models_.bItemExists(strNewName)) return false;
  // The name is held as key in both lists and in the row itself. All three are changed before the
  // references, because each changed reference refreshes the view and reports to its listener.
  models_.bSetKey(u32IndexOf(models_, pModel), strNewName);
  activeModels_.bSetKey(u32GetActivePosition(pModel), strNewName);  // nothing when not shown
  pModel->vSetModelName(strNewName);
  // Any row may refer to the renamed one, shown or not, and references are looked up by name, so
  // all rows are searched.
  for (std::uint32_t i = 0; i < models_.u32GetCount(); ++i) {
    const TModel* pRow = models_.pGetItem(i);
    for (std::uint32_t b = 0; b < pRow->u32GetBlockCount(); ++b) {
      TModelBlock* pBlock = pRow->pGetBlock(b);
      if (pBlock->strGetReferenceText() == strName) pBlock->vSetReferenceText(strNewName);
    }
  }
  vRefresh();
  return true;
}

bool TBlockModelView::CreateBlockToModel(const String& strModelName, const String& strBlockName) {
  TModel* pModel = models_.pGetItemByKey(strModelName);
  // False covers both an unknown row and a block name that the row already has.
  return pModel != nullptr && pModel->pAddBlock(strBlockName);
}

bool TBlockModelView::DeleteBlockFromModel(const String& strModelName, const String& strBlockName) {
  TModel* pModel = models_.pGetItemByKey(strModelName);
  TModelBlock* pBlock = pModel != nullptr ? pModel->pGetBlockByName(strBlockName) : nullptr;
  bool bDeleted = false;
  if (pBlock != nullptr) {
    // The reference has to be followed before bDeleteBlock, which destroys the block holding its
    // text. The referenced row is taken off the screen but stays in models_, so another block can
    // still open it.
    if (bIsReference(pBlock->strGetReferenceText())) {
      if (TModel* pReferenced = models_.pGetItemByKey(pBlock->strGetReferenceText())) {
        pReferenced->vSetVisible(false);
        vRemoveFromActive(pReferenced);
      }
    }
    bDeleted = pModel->bDeleteBlock(strBlockName);
  }
  vRefresh();
  return bDeleted;
}

bool TBlockModelView::DeleteBlock(const String& strBlockName) {
  TModel* pModel = pGetModel(strBlockName);
  return pModel != nullptr && DeleteBlockFromModel(pModel->strGetModelName(), strBlockName);
}

bool TBlockModelView::DeleteActiveBlock() {
  const TModelBlock* pBlock = GetActiveBlock();
  return pBlock != nullptr && DeleteBlock(pBlock->strGetLedText());
}

void TBlockModelView::Clear() {
  if (models_.u32GetCount() > 0) {
    // The same order as in the destructor: borrowed pointers first, then the owned rows. An empty
    // view skips this and reports no list change.
    activeModels_.vClear();
    pActiveModel_ = nullptr;
    models_.vClear();
    vDoModelListChange();
  }
  vRefresh();
}

TModelBlock* TBlockModelView::GetActiveBlock() const {
  return pActiveModel_ != nullptr ? pActiveModel_->pGetActiveBlock() : nullptr;
}

TModel* TBlockModelView::pGetModel(const String& strBlockName) const {
  for (std::uint32_t i = 0; i < models_.u32GetCount(); ++i) {
    // Block names are unique within a row, not across the view, so the first row holding the name
    // is returned.
    if (models_.pGetItem(i)->pGetBlockByName(strBlockName) != nullptr) return models_.pGetItem(i);
  }
  return nullptr;
}

std::uint32_t TBlockModelView::u32GetModelWidth(const String& strName) const {
  const TModel* pModel = models_.pGetItemByKey(strName);
  return pModel != nullptr ? pModel->u32GetWidth() : 0;
}

std::uint32_t TBlockModelView::u32GetModelIndex(const String& strName) const {
  for (std::uint32_t i = 0; i < models_.u32GetCount(); ++i) {
    if (models_.pGetListItem(i)->strGetKey() == strName) return i;
  }
  // An unknown name gives 0, the same as the first row; a caller who needs the difference has to
  // check that the row exists.
  return 0;
}

void TBlockModelView::vSetActiveModel(const String& strName) {
  // Changes the active row without touching which rows are shown; SetActiveModel does both. The
  // old row is deactivated first and loses its active block. An unknown name leaves no active row.
  if (pActiveModel_ != nullptr) pActiveModel_->vSetActive(false);
  pActiveModel_ = models_.pGetItemByKey(strName);
  if (pActiveModel_ != nullptr) pActiveModel_->vSetActive(true);
}

bool TBlockModelView::SetActiveModel(const String& strName) {
  // An unknown name leaves the shown rows and the active row as they were.
  if (!models_.bItemExists(strName)) {
    vRefresh();
    return false;
  }
  // The rows are closed one by one because emptying the list alone would leave their blocks
  // visible.
  vCloseActiveModelsFrom(0);
  activeModels_.vClear();
  vSetActiveModel(strName);
  // The named row becomes the one shown row, at the top; others join below it through clicks on
  // references.
  activeModels_.strAddItem(pActiveModel_, strName);
  vRefresh();
  return true;
}

void TBlockModelView::vRemoveFromActive(const TModel* pModel) {
  activeModels_.bDelete(u32GetActivePosition(pModel));  // nothing when not shown
}

std::uint32_t TBlockModelView::u32GetActivePosition(const TModel* pModel) const {
  return u32IndexOf(activeModels_, pModel);
}

void TBlockModelView::vCloseActiveModelsFrom(std::uint32_t u32Position) {
  // Works from the bottom up, so the positions above stay valid. With four rows shown and position
  // 2, rows 3 and 2 are closed and rows 0 and 1 stay. A position at or past the count closes
  // nothing.
  while (activeModels_.u32GetCount() > u32Position) {
    const std::uint32_t u32Last = activeModels_.u32GetCount() - 1;
    TModel* pModel = activeModels_.pGetItem(u32Last);
    pModel->vSetVisible(false);
    pModel->vSetTop(0);
    pModel->vSetActive(false);
    activeModels_.bDelete(u32Last);
  }
}

void TBlockModelView::vDoModelBlockClick(TModel* pModel, TModelBlock* pBlock) {
  const String strName = pModel->strGetModelName();
  // By now the row has marked the clicked block, and activating the row does not clear that mark.
  if (pActiveModel_ == nullptr || pActiveModel_->strGetModelName() != strName) vSetActiveModel(strName);
  if (pBlock != nullptr) {
    const String strReference = pBlock->strGetReferenceText();
    const bool bMany = activeModels_.u32GetCount() > 1;
    // With A, B and C shown, a click in A on a block referring to D closes B and C and appends D.
    // One referring to B closes just C, and one without a reference closes B and C.
    if (bIsReference(strReference)) {
      TModel* pReferenced = activeModels_.pGetItemByKey(strReference);
      if (pReferenced == nullptr) {
        if (bMany) vCloseActiveModelsFrom(u32GetActivePosition(pModel) + 1);
        // A reference to a row that does not exist opens nothing.
        if (TModel* pRow = models_.pGetItemByKey(strReference)) activeModels_.strAddItem(pRow, strReference);
      } else if (bMany) {
        // The referenced row is already on screen and stays. If it lies above the clicked row, the
        // clicked row is among those closed.
        vCloseActiveModelsFrom(u32GetActivePosition(pReferenced) + 1);
      }
    } else if (bMany) {
      vCloseActiveModelsFrom(u32GetActivePosition(pModel) + 1);
    }
  }
  // Closing rows may have deactivated the clicked one.
  if (pActiveModel_ == nullptr || pActiveModel_->strGetModelName() != strName) vSetActiveModel(strName);
  vRefresh();
  // The active block is read from the row again, because closing the row drops it; listeners can
  // therefore receive a null block.
  if (OnBlockClick) OnBlockClick(pModel, pModel->pGetActiveBlock());
}

void TBlockModelView::vSetModelHeight(std::uint32_t u32Height) {
  u32ModelHeight_ = u32Height;
  // The value is kept for rows added later and passed to all present rows, including those not
  // shown. The colour setters below work the same way.
  for (std::uint32_t i = 0; i < models_.u32GetCount(); ++i) models_.pGetItem(i)->vSetHeight(u32Height);
  vRefresh();
}

void TBlockModelView::vSetModelSpace(std::uint32_t u32Space) {
  u32ModelSpace_ = u32Space;
  vRefresh();
}

void TBlockModelView::vSetBlockColor(TColor tdColor) {
  tdBlockColor_ = tdColor;
  for (std::uint32_t i = 0; i < models_.u32GetCount(); ++i) models_.pGetItem(i)->vSetBlockColor(tdColor);
  vRefresh();
}

void TBlockModelView::vSetActiveBlockColor(TColor tdColor) {
  tdActiveBlockColor_ = tdColor;
  for (std::uint32_t i = 0; i < models_.u32GetCount(); ++i) models_.pGetItem(i)->vSetActiveBlockColor(tdColor);
  vRefresh();
}

void TBlockModelView::vSetRefBlockColor(TColor tdColor) {
  tdRefBlockColor_ = tdColor;
  for (std::uint32_t i = 0; i < models_.u32GetCount(); ++i) models_.pGetItem(i)->vSetRefBlockColor(tdColor);
  vRefresh();
}

void TBlockModelView::vSetRefLineColor(TColor tdColor) {
  tdRefLineColor_ = tdColor;
  vRefresh();
}

void TBlockModelView::vSetActiveModelColor(TColor tdColor) {
  tdActiveModelColor_ = tdColor;
  vRefresh();
}

void TBlockModelView::vSetViewMinWidth(std::uint32_t u32Width) {
  u32ViewMinWidth_ = u32Width;
  vRefresh();
}

void TBlockModelView::vSetViewMinHeight(std::uint32_t u32Height) {
  u32ViewMinHeight_ = u32Height;
  vRefresh();
}

void TBlockModelView::vSetAutoSize(bool bAutoSize) {
  bAutoSize_ = bAutoSize;
  vRefresh();
}

void TBlockModelView::vDoModelChange(TModel* pModel) {
  // The view is brought up to date before the listener runs, so that it sees the new layout.
  vRefresh();
  if (OnModelChange) OnModelChange(pModel);
}

void TBlockModelView::vDoModelBlockChange(TModel* pModel, TModelBlock* pBlock) {
  vRefresh();
  if (OnBlockChange) OnBlockChange(pModel, pBlock);
}

void TBlockModelView::vDoModelListChange() {
  if (models_.u32GetCount() > 0) vRefresh();
  // Also reported when the last row has gone, although the extra refresh is skipped then.
  if (OnModelListChanged) OnModelListChanged(this);
}

void TBlockModelView::vDoModelClick(TModel* pModel) {
  vSetActiveModel(pModel != nullptr ? pModel->strGetModelName() : String());
  vRefresh();
}

void TBlockModelView::vDoMouseUp(TMouseButton Button, int X, int Y) {
  // Without a menu, and for the other buttons, a release does nothing.
  if (Button != mbRight || PopupMenu == nullptr) return;
  // The mouse position is relative to the view, while the menu opens at screen coordinates.
  const TPoint screen = ClientToScreen(TPoint(X, Y));
  PopupMenu->Popup(screen.x, screen.y);
}

void TBlockModelView::Resize() {
  TCustomControl::Resize();
  // Deferred: the automatic size resizes the view from inside Paint.
  Invalidate();
}

void TBlockModelView::Paint() {
  try {
    // Exceptions are reported here instead of leaving the paint call.
    vDrawModelView();
  } catch (const std::exception&) {
    NorvaBase::vShowErrorMessage("Exception error in TBlockModelView::Paint!");
  }
}

void TBlockModelView::vApplyAutoSize() {
  if (!bAutoSize_) return;
  const std::uint32_t u32Count = activeModels_.u32GetCount();
  if (u32Count == 0) {
    SetBounds(Left(), Top(), static_cast<int>(u32ViewMinWidth_), static_cast<int>(u32ViewMinHeight_));
    return;
  }
  const TRect first = activeModels_.pGetItem(0)->GetModelRect();
  const TRect last = activeModels_.pGetItem(u32Count - 1)->GetModelRect();
  int iRight = first.right;
  // Rows differ in width, so the furthest right side counts, while the height runs from the first
  // row to the last.
  for (std::uint32_t i = 0; i < u32Count; ++i) iRight = std::max(iRight, activeModels_.pGetItem(i)->GetModelRect().right);
  // One row with left 8, right 117 and height 30 asks for 109 + 16 = 125 by 30 + 16 = 46 pixels;
  // either side is raised to its minimum if smaller.
  const int iWidth = iRight - first.left + 2 * kMargin;
  const int iHeight = last.bottom - first.top + 2 * kMargin;
  SetBounds(Left(), Top(), std::max(iWidth, static_cast<int>(u32ViewMinWidth_)),
            std::max(iHeight, static_cast<int>(u32ViewMinHeight_)));
}

void TBlockModelView::vRefresh() {
  // The setters used for arranging raise no change event, so this does not call itself again
  // through vDoModelChange.
  vArrangeModels();
  Repaint();
}

void TBlockModelView::vArrangeModels() {
  const std::uint32_t u32Count = activeModels_.u32GetCount();
  for (std::uint32_t i = 0; i < u32Count; ++i) {
    TModel* pModel = activeModels_.pGetItem(i);
    // With height 30 and space 20, the third row gets top 100 and its blocks start at 108.
    pModel->vSetTop((u32ModelHeight_ + u32ModelSpace_) * i);
    // Besides showing the row, this lays its blocks out again with their current widths.
    pModel->vSetVisible(true);
  }
  vApplyAutoSize();
}

void TBlockModelView::vDrawModelView() {
  // Arranged again at paint time because blocks may have taken their final size since the last
  // refresh, and the frame and lines below are drawn from their positions.
  vArrangeModels();
  const std::uint32_t u32Count = activeModels_.u32GetCount();
  TCanvas* pCanvas = Canvas();
  pCanvas->Pen.SetColor(clBlack);
  pCanvas->Pen.SetWidth(1);
  pCanvas->Pen.SetStyle(psSolid);
  pCanvas->Brush.SetColor(Color());
  pCanvas->Rectangle(0, 0, Width(), Height());
  if (pActiveModel_ != nullptr && pActiveModel_->u32GetBlockCount() > 0) {
    const TRect rect = pActiveModel_->GetModelRect();
    pCanvas->Pen.SetColor(tdActiveModelColor_);
    // A clear brush leaves the inside of the frame unpainted. The frame lies 4 pixels outside the
    // blocks, half of the margin, so on the top row it stays within the view.
    pCanvas->Brush.SetStyle(bsClear);
    pCanvas->Rectangle(rect.left - 4, rect.top - 4, rect.right + 4, rect.bottom + 4);
  }
  pCanvas->Pen.SetColor(tdRefLineColor_);
  // Written as i + 1 < u32Count because u32Count - 1 would wrap round to a huge number when no row
  // is shown.
  for (std::uint32_t i = 0; i + 1 < u32Count; ++i) {
    const TModel* pUpper = activeModels_.pGetItem(i);
    const TModel* pLower = activeModels_.pGetItem(i + 1);
    const TModelBlock* pBlock = pUpper->pGetBlockByReference(pLower->strGetModelName());
    // Neighbouring rows need not be linked, as after a row between them was removed; such a pair
    // gets no lines.
    if (pBlock == nullptr || pLower->u32GetBlockCount() == 0) continue;
    const TRect lower = pLower->GetModelRect();
    const int iBottom = pBlock->Top() + pBlock->Height();
    const int iRight = pBlock->Left() + pBlock->Width();
    // Two lines run from the lower corners of the referring block to the upper corners of the row
    // below, showing which block opened it.
    pCanvas->MoveTo(pBlock->Left(), iBottom);
    pCanvas->LineTo(lower.left, lower.top);
    // Left plus width is one past the last pixel: a block at 57 that is 60 wide ends at 116, so
    // both right ends are moved in by one.
    pCanvas->MoveTo(iRight - 1, iBottom);
    pCanvas->LineTo(lower.right - 1, lower.top);
  }
}
