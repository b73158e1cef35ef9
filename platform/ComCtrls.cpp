#include "platform/ComCtrls.h"

#include <algorithm>

#include <QHeaderView>
#include <QTreeWidget>

#include "platform/EventDispatch.h"
#include "platform/Menus.h"
#include "platform/QtHost.h"

namespace {

std::unique_ptr<TControlHost> pMakeTreeHost() {
  auto* pTree = new QTreeWidget;
  // A flat list: no tree decoration, whole rows selected, one at a time.
  pTree->setRootIsDecorated(false);
  pTree->setSelectionMode(QAbstractItemView::SingleSelection);
  pTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  pTree->setContextMenuPolicy(Qt::CustomContextMenu);
  pTree->setColumnCount(0);
  return std::make_unique<TControlHost>(pTree);
}

}  // namespace

TListView::TListView(TComponent* AOwner) : TWinControl(AOwner, pMakeTreeHost(), true) {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  QObject::connect(pTree, &QTreeWidget::itemClicked, [this] { Click(); });
  QObject::connect(pTree, &QTreeWidget::customContextMenuRequested, [this](const QPoint& point) {
    if (PopupMenu == nullptr) return;
    QTreeWidget* pWidget = pWidgetOf<QTreeWidget>(this);
    const QPoint global = pWidget->viewport()->mapToGlobal(point);
    TPopupMenu* pMenu = PopupMenu;
    vDispatchEvent([pMenu, global] { pMenu->Popup(global.x(), global.y()); });
  });
}

TListView::~TListView() = default;

void TListView::AddColumn(const String& caption, int width) {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr) return;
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

void TListView::AddItem(const String& caption, const std::vector<String>& subItems) {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr) return;
  auto* pItem = new QTreeWidgetItem(pTree);
  pItem->setText(0, qsFromString(caption));
  for (std::size_t i = 0; i < subItems.size(); ++i) {
    pItem->setText(static_cast<int>(i) + 1, qsFromString(subItems[i]));
  }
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

void TListView::ClearItems() {
  if (QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this)) pTree->clear();
}

int TListView::ItemIndex() const {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr) return -1;
  const QList<QTreeWidgetItem*> selected = pTree->selectedItems();
  return selected.isEmpty() ? -1 : pTree->indexOfTopLevelItem(selected.first());
}

void TListView::SetItemIndex(int index) {
  QTreeWidget* pTree = pWidgetOf<QTreeWidget>(this);
  if (pTree == nullptr) return;
  pTree->clearSelection();
  if (index < 0 || index >= pTree->topLevelItemCount()) return;
  QTreeWidgetItem* pItem = pTree->topLevelItem(index);
  pItem->setSelected(true);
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
  m_iStartWidth = ResizedControl->Width();
  m_bDragging = true;
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!m_bDragging || ResizedControl == nullptr) return;
  const int iWidth = std::max(MinSize, m_iStartWidth - (ClientToScreen(TPoint(X, Y)).x - m_iStartX));
  if (iWidth == ResizedControl->Width()) return;
  ResizedControl->SetWidth(iWidth);
  if (OnMoved) OnMoved(this);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) m_bDragging = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}
