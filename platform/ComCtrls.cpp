/*
 * Builds a list view, a splitter bar and a tabbed page control on Qt widgets. The list view keeps
 * its rows in a QTreeWidget, with each row's image index in the item's data; one helper turns that
 * index into the icon and accessible name. The page control keeps its page vector and its QTabBar
 * in step, so page i and tab i belong together. Pages join and leave through SetPageControl, which
 * calls back into the page control, and every change of the active page goes through vActivate.
 * The splitter works out each width from the position and width noted at the press.
 */
#include "platform/ComCtrls.h"

#include <algorithm>

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QSignalBlocker>
#include <QKeyEvent>
#include <QTabBar>
#include <QTreeWidget>

#include "platform/AccessibilityInternal.h"
#include "platform/EventDispatch.h"
#include "platform/GraphicsInternal.h"
#include "platform/QtHost.h"

namespace {

std::unique_ptr<TControlHost> pMakeTreeHost() {
  auto* pTree = new QTreeWidget;
  // A flat list: no tree decoration, whole rows selected, one at a time.
  pTree->setRootIsDecorated(false);
  pTree->setSelectionMode(QAbstractItemView::SingleSelection);
  pTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A new QTreeWidget starts with one column; from zero, the first AddColumn gets index 0.
  pTree->setColumnCount(0);
  return std::make_unique<TControlHost>(pTree);
}

}  // namespace

TListView::TListView(TComponent* AOwner) : TWinControl(AOwner, pMakeTreeHost(), true) {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  QObject::connect(pTree, &QTreeWidget::itemClicked, [this] { Click(); });
}

TListView::~TListView() = default;

void TListView::AddColumn(const String& caption, int width) {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr) return;
  // The old count is the new column's index: with two columns, the count becomes 3 and the header
  // text goes to index 2.
  const int index = pTree->columnCount();
  pTree->setColumnCount(index + 1);
  QTreeWidgetItem* pHeader = pTree->headerItem();
  pHeader->setText(index, qsFromString(caption));
  if (width < 0) {
    pTree->header()->setSectionResizeMode(index, QHeaderView::Stretch);
  } else {
    pTree->setColumnWidth(index, width);
  }
}

int TListView::ColumnCount() const {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  return pTree != nullptr ? pTree->columnCount() : 0;
}

int TListView::ColumnWidth(int index) const {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  return pTree != nullptr && index >= 0 && index < pTree->columnCount() ? pTree->columnWidth(index) : 0;
}

void TListView::SetColumnWidth(int index, int width) {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree != nullptr && index >= 0 && index < pTree->columnCount()) pTree->setColumnWidth(index, width);
}

namespace {

// Where a row keeps its image index.
constexpr int kImageIndexRole = Qt::UserRole;

// The item's image of the list's images, and the name it gives a first cell
// without a text.
void vShowImage(QTreeWidgetItem* pItem, const TImageList* pImages, const std::vector<String>& names) {
  // The index is read back from the item, so the caller has to store it before calling this.
  const int iImage = pItem->data(0, kImageIndexRole).toInt();
  const TBitmap* pImage = pImages != nullptr ? pImages->pGetImage(iImage) : nullptr;
  // The icon holds a copy of the bitmap's pixels, so later drawing on the bitmap does not reach
  // the row. With no image, the empty icon clears the one shown before.
  pItem->setIcon(0, pImage != nullptr ? QIcon(QPixmap::fromImage(pImage->pGetSurface()->image)) : QIcon());
  const bool bNamed = pImage != nullptr && pItem->text(0).isEmpty() && iImage < static_cast<int>(names.size());
  // An invalid QVariant takes away a name set earlier. Without that, a cell that has since been
  // given a text would still be read by its image's name.
  pItem->setData(0, Qt::AccessibleTextRole,
                 bNamed ? QVariant(qsFromString(names[static_cast<std::size_t>(iImage)])) : QVariant());
}

}  // namespace

void TListView::AddItem(const String& caption, const std::vector<String>& subItems, int imageIndex) {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr) return;
  // Made whole before it joins the list: a reader hears the new row's
  // cells as they are, not each text and image arriving.
  auto* pItem = new QTreeWidgetItem;
  pItem->setText(0, qsFromString(caption));
  for (std::size_t i = 0; i < subItems.size(); ++i) {
    // Column 0 holds the caption, so subItems[0] goes to column 1.
    pItem->setText(static_cast<int>(i) + 1, qsFromString(subItems[i]));
  }
  // Stored even when there is no image, since a missing value would read back as 0, the first
  // image. Anything below -1 is stored as -1.
  pItem->setData(0, kImageIndexRole, std::max(imageIndex, -1));
  vShowImage(pItem, m_pSmallImages, m_ImageNames);
  pTree->addTopLevelItem(pItem);
}

void TListView::SetSmallImages(TImageList* pImages) {
  m_pSmallImages = pImages;
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr) return;
  // Without a list the old icon size stays; the rows below still lose their icons.
  if (pImages != nullptr) pTree->setIconSize(QSize(pImages->Width(), pImages->Height()));
  // The rows keep their stored indexes while the list changes, so a row that shows nothing now can
  // show its image again under a later list.
  for (int row = 0; row < ItemCount(); ++row) vShowImage(pTree->topLevelItem(row), m_pSmallImages, m_ImageNames);
}

int TListView::ItemImageIndex(int row) const {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr || row < 0 || row >= pTree->topLevelItemCount()) return -1;
  return pTree->topLevelItem(row)->data(0, kImageIndexRole).toInt();
}

void TListView::SetItemImageIndex(int row, int imageIndex) {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr || row < 0 || row >= pTree->topLevelItemCount()) return;
  QTreeWidgetItem* pItem = pTree->topLevelItem(row);
  // A list refreshed whole sets most rows to what they show: only a change
  // is worth a look over the cells a reader holds.
  if (pItem->data(0, kImageIndexRole).toInt() == std::max(imageIndex, -1)) return;
  // Stored clamped, as the comparison above expects: setting -5 on a row that holds -1 counts as
  // no change.
  pItem->setData(0, kImageIndexRole, std::max(imageIndex, -1));
  vShowImage(pItem, m_pSmallImages, m_ImageNames);
  vNotifyAccessibleCellTexts(this);
}

void TListView::SetImageNames(std::vector<String> names) {
  m_ImageNames = std::move(names);
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  // Without a widget ItemCount() is 0, so the loop never touches the null pTree.
  for (int row = 0; row < ItemCount(); ++row) vShowImage(pTree->topLevelItem(row), m_pSmallImages, m_ImageNames);
}

int TListView::ItemCount() const {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  return pTree != nullptr ? pTree->topLevelItemCount() : 0;
}

String TListView::ItemText(int row, int column) const {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr || row < 0 || row >= pTree->topLevelItemCount()) return String();
  if (column < 0 || column >= pTree->columnCount()) return String();
  return strFromQString(pTree->topLevelItem(row)->text(column));
}

void TListView::SetItemText(int row, int column, const String& text) {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr || row < 0 || row >= pTree->topLevelItemCount()) return;
  if (column < 0 || column >= pTree->columnCount()) return;
  QTreeWidgetItem* pItem = pTree->topLevelItem(row);
  const QString qsText = qsFromString(text);
  if (pItem->text(column) == qsText) return;  // nothing to tell
  pItem->setText(column, qsText);
  // A first cell without a text is named by its image.
  if (column == 0) vShowImage(pItem, m_pSmallImages, m_ImageNames);
  vNotifyAccessibleCellTexts(this);
}

void TListView::DeleteItem(int row) {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  // takeTopLevelItem only detaches the row and hands it to the caller, so it has to be deleted
  // here.
  if (pTree != nullptr && row >= 0 && row < pTree->topLevelItemCount()) delete pTree->takeTopLevelItem(row);
}

void TListView::ClearItems() {
  // Removes the rows only; the columns and their headers stay.
  if (QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this)) pTree->clear();
}

int TListView::ItemIndex() const {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr) return -1;
  const QList<QTreeWidgetItem*> selected = pTree->selectedItems();
  // The tree allows a single selected row, so the first selected item is the only one.
  return selected.isEmpty() ? -1 : pTree->indexOfTopLevelItem(selected.first());
}

void TListView::SetItemIndex(int index) {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr) return;
  // Cleared before the range check, so an index such as -1 leaves no row selected.
  pTree->clearSelection();
  if (index < 0 || index >= pTree->topLevelItemCount()) return;
  QTreeWidgetItem* pItem = pTree->topLevelItem(index);
  pItem->setSelected(true);
  // The current item is where the arrow keys start from, so it has to follow the selection.
  pTree->setCurrentItem(pItem);
}

void TListView::Click() { vFireEvent(OnClick, this); }

// ---- TSplitter ----

TSplitter::TSplitter(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(Left(), Top(), 3, 100);
}

TSplitter::~TSplitter() = default;

void TSplitter::Paint() {
  Canvas()->Brush.SetColor(clBtnFace);
  Canvas()->FillRect(ClientRect());
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || ResizedControl == nullptr) return;
  // Screen coordinates: the bar itself moves while it is dragged.
  m_iStartX = ClientToScreen(TPoint(X, Y)).x;
  // MouseMove measures from this width rather than the latest one, so rounding or the MinSize
  // limit never adds up over a drag.
  m_iStartWidth = ResizedControl->Width();
  m_bDragging = true;
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!m_bDragging || ResizedControl == nullptr) return;
  // The width grows as the mouse goes left. Pressed at x 500 with a width of 200, a move to 480
  // gives 220; a move to 700 gives 0, which MinSize raises to 30 by default.
  const int iWidth = std::max(MinSize, m_iStartWidth - (ClientToScreen(TPoint(X, Y)).x - m_iStartX));
  // At the MinSize limit further moves give the same width, and OnMoved stays quiet.
  if (iWidth == ResizedControl->Width()) return;
  ResizedControl->SetWidth(iWidth);
  if (OnMoved) OnMoved(this);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) m_bDragging = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// ---- TTabSheet ----

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {}

// Leaves the page control while this class's members still exist: vRemovePage looks up the page's
// index through m_pPageControl.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

// The order matters. vRemovePage needs m_pPageControl to still name the old page control, and
// vAddPage needs it to name the new one, because both rely on PageIndex. Setting the same page
// control again does nothing, so the page keeps its place.
void TTabSheet::SetPageControl(TPageControl* pPageControl) {
  if (pPageControl == m_pPageControl) return;
  if (m_pPageControl != nullptr) m_pPageControl->vRemovePage(this);
  m_pPageControl = pPageControl;
  if (m_pPageControl != nullptr) m_pPageControl->vAddPage(this);
}

int TTabSheet::PageIndex() const {
  if (m_pPageControl == nullptr) return -1;
  const auto& pages = m_pPageControl->m_Pages;
  // Searched afresh on each call, so the index follows pages that leave before this one.
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetCaption(const String& caption) {
  // Kept even without a page control; vAddPage gives the text to the tab when the page joins.
  m_strCaption = caption;
  if (m_pPageControl != nullptr) m_pPageControl->vShowTab(this);
}

void TTabSheet::SetTabVisible(bool tabVisible) {
  m_bTabVisible = tabVisible;
  if (m_pPageControl != nullptr) m_pPageControl->vShowTab(this);
}

// ---- TPageControl ----

// The tab row on top, the pages in the room below it.
class TPageControl::TPageArea : public QWidget {
 public:
  explicit TPageArea(TPageControl* pOwner) : m_pOwner(pOwner), m_pTabs(new QTabBar(this)) {
    m_pTabs->setDrawBase(true);
    m_pTabs->setExpanding(false);
  }
  QTabBar* pTabs() const { return m_pTabs; }
  // After this a resize no longer reaches the page control, which is being destroyed while its
  // widget still exists.
  void vDetach() { m_pOwner = nullptr; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (m_pOwner != nullptr) m_pOwner->vLayout();
  }
  // Ctrl+Tab and Ctrl+Shift+Tab from the tabs, a control on a page or the
  // form around (platform/Forms.cpp) turn to the next or the previous page
  // whose tab shows, round the row, as the operator's choice of its tab;
  // the tabs then have the focus.
  void keyPressEvent(QKeyEvent* pEvent) override {
    if (!bIsPageTurnKey(pEvent)) {
      // The base class ignores the key, so Qt passes it on to the parent widget.
      QWidget::keyPressEvent(pEvent);
      return;
    }
    const int iStep = pEvent->key() == Qt::Key_Backtab || (pEvent->modifiers() & Qt::ShiftModifier) ? -1 : 1;
    const int iCount = m_pTabs->count();
    for (int i = 1; i < iCount; ++i) {
      // Adding iCount before the second remainder keeps the index from going negative. With four
      // tabs, the first one current and a step of -1, the first try is (-1 + 4) % 4 = 3, the last
      // tab. The loop stops before it comes round to the current tab.
      const int iIndex = ((m_pTabs->currentIndex() + i * iStep) % iCount + iCount) % iCount;
      if (!m_pTabs->isTabVisible(iIndex)) continue;
      // The signals are left on here, so this runs the currentChanged handler and OnChange as a
      // click would.
      m_pTabs->setCurrentIndex(iIndex);
      break;
    }
    m_pTabs->setFocus(Qt::TabFocusReason);
  }

 private:
  TPageControl* m_pOwner;
  QTabBar* m_pTabs;
};

// The base class is not built yet when TPageArea receives this pointer, so its constructor may
// only store it.
TPageControl::TPageControl(TComponent* AOwner)
    : TWinControl(AOwner, std::make_unique<TControlHost>(new TPageArea(this)), true) {
  QTabBar* pTabs = pWidgetOf<TPageArea>(this)->pTabs();
  // Only the operator's choice reaches here: code changes the tabs with
  // their signals blocked.
  QObject::connect(pTabs, &QTabBar::currentChanged, [this](int index) {
    vDispatchEvent([this, index] {
      // Done before OnChange, so a handler that asks for ActivePage gets the new page. An index of
      // -1, when no tab is current, gives a null page and hides them all.
      vActivate(Pages(index));
      vFireEvent(OnChange, this);
    });
  });
  vBindFont(Font, pTabs);
}

// Each deleted page erases itself from m_Pages through SetPageControl(nullptr), which ends the
// loop. Left to the base destructor, the pages would call back into a page control whose own
// members were already gone.
TPageControl::~TPageControl() {
  if (TPageArea* pArea = pWidgetOf<TPageArea>(this)) pArea->vDetach();
  // The pages leave while this part still stands.
  while (!m_Pages.empty()) delete m_Pages.back();
}

TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return m_Pages[static_cast<std::size_t>(index)];
}

int TPageControl::ActivePageIndex() const {
  return m_pActivePage != nullptr ? m_pActivePage->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index) { SetActivePage(Pages(index)); }

void TPageControl::SetActivePage(TTabSheet* pPage) {
  // Null passes this check and hides every page.
  if (pPage != nullptr && pPage->m_pPageControl != this) return;
  vActivate(pPage);
}

// Never fires OnChange itself; the tab handler does that. The tab row moves only if it shows
// another tab, with its signals blocked so that the handler does not run again. A page with a
// hidden tab can be activated from code, and the tab row then stays where it is.
void TPageControl::vActivate(TTabSheet* pPage) {
  m_pActivePage = pPage;
  for (TTabSheet* pEach : m_Pages) pEach->SetVisible(pEach == pPage);
  QTabBar* pTabs = pWidgetOf<TPageArea>(this)->pTabs();
  if (pPage != nullptr && pPage->m_bTabVisible && pTabs->currentIndex() != pPage->PageIndex()) {
    const QSignalBlocker blocker(pTabs);
    pTabs->setCurrentIndex(pPage->PageIndex());
  }
}

// Searches from index to the end, then backwards from index - 1. If B leaves A, B, C, index 1 now
// holds C, which is taken; if C leaves, nothing is at 2 and B is taken. Hidden tabs are passed
// over, and with none visible no page is active.
void TPageControl::vActivateNear(int index) {
  for (int i = index; i < PageCount(); ++i) {
    if (m_Pages[static_cast<std::size_t>(i)]->m_bTabVisible) return vActivate(Pages(i));
  }
  for (int i = std::min(index, PageCount()) - 1; i >= 0; --i) {
    if (m_Pages[static_cast<std::size_t>(i)]->m_bTabVisible) return vActivate(Pages(i));
  }
  vActivate(nullptr);
}

void TPageControl::vAddPage(TTabSheet* pPage) {
  // In the vector before vShowTab runs, which finds the tab by the page's index.
  m_Pages.push_back(pPage);
  pPage->SetParent(this);
  QTabBar* pTabs = pWidgetOf<TPageArea>(this)->pTabs();
  {
    // Qt makes the first tab added current and would report it as the operator's choice.
    const QSignalBlocker blocker(pTabs);
    pTabs->addTab(qsFromString(pPage->m_strCaption));
  }
  vShowTab(pPage);
  vLayout();
  if (m_pActivePage == nullptr && pPage->m_bTabVisible) {
    vActivate(pPage);
  } else {
    pPage->SetVisible(false);
  }
}

void TPageControl::vRemovePage(TTabSheet* pPage) {
  // Read before the erase, since PageIndex searches m_Pages; the tab to remove has the same index.
  const int index = pPage->PageIndex();
  m_Pages.erase(m_Pages.begin() + index);
  if (TPageArea* pArea = pWidgetOf<TPageArea>(this)) {
    const QSignalBlocker blocker(pArea->pTabs());
    pArea->pTabs()->removeTab(index);
  }
  // A page already moved to another parent keeps that parent.
  if (pPage->Parent() == this) pPage->SetParent(nullptr);
  // m_pActivePage still points to the page that left, so it has to be replaced before that page
  // can be deleted.
  if (pPage == m_pActivePage) vActivateNear(index);
}

// Brings the tab in line with the page's caption and visibility, then settles the active page. If
// no page was active because all tabs were hidden, one whose tab shows again becomes active.
void TPageControl::vShowTab(TTabSheet* pPage) {
  QTabBar* pTabs = pWidgetOf<TPageArea>(this)->pTabs();
  const int index = pPage->PageIndex();
  {
    const QSignalBlocker blocker(pTabs);
    pTabs->setTabText(index, qsFromString(pPage->m_strCaption));
    pTabs->setTabVisible(index, pPage->m_bTabVisible);
    // The arrow keys pass over disabled tabs only.
    pTabs->setTabEnabled(index, pPage->m_bTabVisible);
  }
  if (pPage == m_pActivePage && !pPage->m_bTabVisible) {
    // The hidden page keeps its place, so the search starts after it: hiding B of A, B, C tries C,
    // then falls back to A.
    vActivateNear(index + 1);
  } else if (m_pActivePage == nullptr && pPage->m_bTabVisible) {
    vActivate(pPage);
  } else if (m_pActivePage != nullptr) {
    vActivate(m_pActivePage);  // Qt may have moved its current tab
  }
  vLayout();
}

// Runs again after a caption or visibility change too, as the tab row's height may differ. In an
// area of 400 by 300 with tabs 24 high, each page gets 400 by 276 at y 24; an area lower than the
// tabs gives the pages height 0.
void TPageControl::vLayout() {
  TPageArea* pArea = pWidgetOf<TPageArea>(this);
  if (pArea == nullptr) return;
  QTabBar* pTabs = pArea->pTabs();
  const int iTabHeight = pTabs->sizeHint().height();
  pTabs->setGeometry(0, 0, pArea->width(), iTabHeight);
  for (TTabSheet* pPage : m_Pages) {
    pPage->SetBounds(0, iTabHeight, pArea->width(), std::max(0, pArea->height() - iTabHeight));
  }
}
