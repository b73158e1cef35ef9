/*
 * Lays out the status bar's labels and the tool bar's controls by hand, from state kept in the
 * class library's objects. A changed panel, simple text or bar size ends in TStatusBar::vRefresh,
 * which matches the labels to the panels and places them. For the tool bar, vPlaceClientArea
 * refreshes the buttons first, as their width depends on the image and caption they show, then
 * places the controls row by row and adjusts the bar's height. An operator's click and a call of
 * Click both end in OnClick. Live status bars sit in one global list, through which the
 * application's hint reaches them.
 */
#include "platform/Bars.h"

#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>

#include "platform/AccessibilityInternal.h"
#include "platform/EventDispatch.h"
#include "platform/GraphicsInternal.h"
#include "platform/ImgList.h"
#include "platform/QtHost.h"

namespace {

constexpr int kStatusBarHeight = 19;

// Every status bar alive, for the application's hint.
std::vector<TStatusBar*> g_StatusBars;

// Places the fields whenever the bar changes size.
class TStatusBarWidget : public QWidget {
 public:
  // Set by the owning bar and cleared in its destructor; while empty, a resize places nothing.
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (onResize) onResize();
  }
};

}  // namespace

void TStatusPanel::SetText(const String& text) {
  m_strText = text;
  m_pBar->vRefresh();
}

void TStatusPanel::SetWidth(int width) {
  m_iWidth = std::max(width, 0);
  m_pBar->vRefresh();
}

TStatusPanel* TStatusPanels::Add() {
  // The constructor is private to this friend, so make_unique could not call it. Held by pointer,
  // a panel keeps its address when the vector grows.
  m_Panels.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(m_pBar)));
  m_pBar->vRefresh();
  return m_Panels.back().get();
}

TStatusPanel* TStatusPanels::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return m_Panels[static_cast<std::size_t>(index)].get();
}

// Destroys the panels, so pointers got from Add or Items are dead afterwards. With none left the
// bar falls back to its simple text.
void TStatusPanels::Clear() {
  m_Panels.clear();
  m_pBar->vRefresh();
}

struct TStatusBar::TImpl {
  // One sunken label per shown field.
  std::vector<QLabel*> fields;
};

TStatusBar::TStatusBar(TComponent* AOwner)
    : TWinControl(AOwner, std::make_unique<TControlHost>(new TStatusBarWidget), true),
      m_pImpl(std::make_unique<TImpl>()) {
  // The callback uses m_pImpl and m_Panels, which are ready by now; SetHeight below may already
  // trigger it.
  pWidgetOf<TStatusBarWidget>(this)->onResize = [this] { vRefresh(); };
  vSetAccessibleStatusBar(pWidgetOf<TStatusBarWidget>(this));
  SetHeight(kStatusBarHeight);
  SetAlign(alBottom);
  vRefresh();
  g_StatusBars.push_back(this);
}

TStatusBar::~TStatusBar() {
  std::erase(g_StatusBars, this);
  // The callback captures this bar: a resize during the rest of the teardown would otherwise
  // refresh a half-destroyed object.
  if (auto* pWidget = pWidgetOf<TStatusBarWidget>(this)) pWidget->onResize = nullptr;
}

void TStatusBar::SetSimplePanel(bool simple) {
  m_bSimplePanel = simple;
  vRefresh();
}

void TStatusBar::SetSimpleText(const String& text) {
  m_strSimpleText = text;
  vRefresh();
}

void TStatusBar::vRefresh() {
  auto* pWidget = pWidgetOf<TStatusBarWidget>(this);
  if (pWidget == nullptr) return;
  // Without panels the simple text is shown even if SimplePanel is off, so there is always at
  // least one field.
  const bool bSimple = m_bSimplePanel || m_Panels.Count() == 0;
  const std::size_t count = bSimple ? 1 : static_cast<std::size_t>(m_Panels.Count());
  std::vector<QLabel*>& fields = m_pImpl->fields;
  // Surplus labels go from the end, so those that remain keep their index and their text.
  while (fields.size() > count) {
    delete fields.back();
    fields.pop_back();
  }
  while (fields.size() < count) {
    auto* pLabel = new QLabel(pWidget);
    pLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setIndent(2);
    pLabel->show();
    fields.push_back(pLabel);
  }
  int x = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const String strText = bSimple ? m_strSimpleText : m_Panels.Items(static_cast<int>(i))->Text();
    const bool bLast = i + 1 == count;
    // The last field takes what is left: in a bar 300 wide with panels of 50, 80 and 50, the
    // fields start at 0, 50 and 130, and the last is 170 wide. In simple mode the one field is the
    // last, so Items, which may be null there, is not asked.
    const int w = bLast ? std::max(pWidget->width() - x, 0) : m_Panels.Items(static_cast<int>(i))->Width();
    // Qt tells a listening reader of every name set, changed or not: a
    // field refreshed by a resize would be heard again.
    const QString qsText = qsFromString(strText);
    if (fields[i]->text() != qsText) {
      fields[i]->setText(qsText);
      fields[i]->setAccessibleName(qsText);
    }
    fields[i]->setGeometry(x, 0, w, pWidget->height());
    x += w;
  }
}

void vShowHintInStatusBars(const String& hint) {
  for (TStatusBar* pBar : g_StatusBars) {
    if (!pBar->AutoHint()) continue;
    // The same test as in vRefresh, so the hint goes where it shows, and Items(0) exists in the
    // other branch. The hint replaces the text that was there.
    if (pBar->SimplePanel() || pBar->Panels()->Count() == 0) {
      pBar->SetSimpleText(hint);
    } else {
      pBar->Panels()->Items(0)->SetText(hint);
    }
  }
}

namespace {

constexpr int kSeparatorWidth = 8;

// A caption as read aloud: without the '&' that marks its access key ("&&"
// stands for one '&').
QString qsWithoutAccessKey(const String& caption) {
  String strText;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // Skips the mark and takes the next character as it is: "&Open" gives "Open", "Save && Close"
    // gives "Save & Close". A lone '&' at the very end is kept.
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    strText += caption[i];
  }
  return qsFromString(strText);
}

}  // namespace

TToolButton::TToolButton(TComponent* AOwner)
    : TControl(AOwner, std::make_unique<TControlHost>(new QToolButton), true) {
  auto* pButton = pWidgetOf<QToolButton>(this);
  pButton->setAutoRaise(true);
  // Reached by Tab and pressed by Space; a click leaves the focus where it is.
  pButton->setFocusPolicy(Qt::TabFocus);
  // The button is also the connection's context, so the connection ends with it. Qt emits clicked
  // for a click but not for setChecked, so SetDown does not fire OnClick.
  QObject::connect(pButton, &QToolButton::clicked, pButton, [this] {
    // The operator's click already toggled a check button.
    vFireEvent(OnClick, this);
  });
  SetBounds(0, 0, 23, 22);
}

void TToolButton::SetCaption(const String& caption) {
  m_strCaption = caption;
  vRefresh();
}

void TToolButton::SetImageIndex(int index) {
  m_iImageIndex = index;
  vRefresh();
}

void TToolButton::SetStyle(TToolButtonStyle style) {
  m_Style = style;
  if (auto* pButton = pWidgetOf<QToolButton>(this)) {
    pButton->setCheckable(style == tbsCheck);
    // A separator is a disabled, empty button; going back to another style restores what Enabled
    // says.
    pButton->setEnabled(style != tbsSeparator && Enabled());
  }
  vRefresh();
  if (style == tbsSeparator) SetWidth(kSeparatorWidth);
}

// True also while a plain button is held in by the mouse, not just for one that is checked.
bool TToolButton::Down() const {
  const auto* pButton = pWidgetOf<QToolButton>(this);
  return pButton != nullptr && (pButton->isChecked() || pButton->isDown());
}

void TToolButton::SetDown(bool down) {
  auto* pButton = pWidgetOf<QToolButton>(this);
  if (pButton == nullptr) return;
  // A plain button shows pressed in only while it is checkable.
  pButton->setCheckable(down || m_Style == tbsCheck);
  pButton->setChecked(down);
}

// Does in code what a click does. A check button is toggled before the event, so the handler
// already sees the new Down.
void TToolButton::Click() {
  if (!Enabled() || m_Style == tbsSeparator) return;
  if (m_Style == tbsCheck) SetDown(!Down());
  vFireEvent(OnClick, this);
}

void TToolButton::vRefresh() {
  auto* pButton = pWidgetOf<QToolButton>(this);
  if (pButton == nullptr) return;
  // Null while the parent is not a tool bar; there are no images then, and the button shows its
  // caption.
  auto* pBar = dynamic_cast<TToolBar*>(Parent());
  const TImageList* pImages = pBar != nullptr ? pBar->Images() : nullptr;
  QIcon icon;
  // An index of -1 or one past the list leaves the icon null, which brings the caption back below.
  if (pImages != nullptr && m_iImageIndex >= 0 && m_iImageIndex < pImages->Count()) {
    TBitmap image;
    image.SetSize(pImages->Width(), pImages->Height());
    pImages->Draw(image.Canvas(), 0, 0, m_iImageIndex);
    icon = QIcon(QPixmap::fromImage(image.pGetSurface()->image));
    pButton->setIconSize(QSize(pImages->Width(), pImages->Height()));
  }
  const bool bSeparator = m_Style == tbsSeparator;
  if (bSeparator) icon = QIcon();
  // The caption shows when there is no image to show, or under the image when the bar asks for
  // captions. A separator shows neither.
  const bool bShowCaption = !bSeparator && (icon.isNull() || (pBar != nullptr && pBar->ShowCaptions()));
  Qt::ToolButtonStyle style = Qt::ToolButtonTextOnly;
  if (!icon.isNull()) style = bShowCaption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
  pButton->setIcon(icon);
  pButton->setText(bShowCaption ? qsFromString(m_strCaption) : QString());
  pButton->setToolButtonStyle(style);
  // A button showing only its image is still known by its caption.
  pButton->setAccessibleName(qsWithoutAccessKey(m_strCaption.empty() ? Hint() : m_strCaption));
}

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetHeight(29);
  SetAlign(alTop);
}

void TToolBar::SetImages(TImageList* images) {
  m_pImages = images;
  // The buttons pick up the new images in vPlaceClientArea, which refreshes them before measuring.
  Realign();
}

void TToolBar::SetShowCaptions(bool show) {
  m_bShowCaptions = show;
  Realign();
}

void TToolBar::SetButtonWidth(int width) {
  m_iButtonWidth = std::max(width, 0);
  Realign();
}

void TToolBar::SetButtonHeight(int height) {
  m_iButtonHeight = std::max(height, 0);
  Realign();
}

void TToolBar::vPlaceClientArea(const TRect& area) {
  int x = area.left + 2;
  int iRow = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* pControl = Controls(i);
    QWidget* pWidget = pControl->pGetHost()->pWidget;
    // Hidden controls leave no gap, and aligned ones are not part of the rows.
    if (!pControl->Visible() || pControl->Align() != alNone || pWidget == nullptr) continue;
    int w = pWidget->width();
    int h = std::min(pWidget->height(), m_iButtonHeight);
    if (auto* pButton = dynamic_cast<TToolButton*>(pControl)) {
      // The bar's images and captions setting reach the button here.
      pButton->vRefresh();
      const bool bSeparator = pButton->Style() == tbsSeparator;
      // Measured after vRefresh, since the size hint depends on the caption and image just set.
      // ButtonWidth is a minimum, so a long caption widens its own button.
      w = bSeparator ? kSeparatorWidth : std::max(m_iButtonWidth, pWidget->sizeHint().width());
      h = m_iButtonHeight;
    }
    // A control that would pass the bar's end starts a new row.
    if (x > area.left + 2 && x + w > area.right) {
      // With an area from 0 to 100 and buttons 23 wide, four fit at 2, 25, 48 and 71; a fifth
      // would end at 117 and wraps. The first control of a row never wraps, however wide, or it
      // would leave an empty row behind.
      x = area.left + 2;
      ++iRow;
    }
    pWidget->setGeometry(x, area.top + 2 + iRow * m_iButtonHeight, w, h);
    x += w;
  }
  // The bar grows by the rows it wraps into, and shrinks back with them.
  const int iRows = iRow + 1;
  if (iRows != m_iRows) {
    // Only the difference is applied, so a height set by the caller is kept as the base: going
    // from 1 row to 3 at 22 each adds 44, and going back takes 44 away.
    const int iGrowth = (iRows - m_iRows) * m_iButtonHeight;
    // Stored before SetHeight, so that a placing set off by the new height finds the row count up
    // to date and does not add the growth twice.
    m_iRows = iRows;
    SetHeight(Height() + iGrowth);
  }
}
