/*
 * Answers a reader's questions about a painted control and what it draws, working each answer out
 * from the control's present facts and parts. A part has no widget: it is known by a key, and its
 * interface asks its owner for that key at each call, so nothing drawn is kept twice. What clients
 * were last told (names, descriptions, the set of keys, the focused part) is remembered in the
 * owner, and only differences from it are sent. A part's interface leans on its owner and must not
 * outlive it.
 */
#include "platform/AccessiblePainted.h"

#include <algorithm>

namespace {

QAccessible::Role qroleFrom(TAccessibleRole role) {
  switch (role) {
    case arStaticText: return QAccessible::StaticText;
    case arIndicator:
    case arSwitch: return QAccessible::CheckBox;
    case arProgressBar: return QAccessible::ProgressBar;
    case arGraphic: return QAccessible::Graphic;
    case arTable: return QAccessible::Table;
    case arClient: break;
  }
  return QAccessible::Client;
}

// Where a part shows, in its control's pixels.
QRect qrectOf(const TAccessiblePart& part) {
  // A part's right and bottom edges lie just outside it: left 10 and right 30 give a width of 20,
  // pixels 10 to 29.
  return QRect(part.rect.left, part.rect.top, part.rect.right - part.rect.left, part.rect.bottom - part.rect.top);
}

}  // namespace

QAccessible::Role TPaintedAccessible::role() const {
  // Reading as text wins over acting, and a switch stays a check box though it acts, so that its
  // checked state still makes sense to a reader.
  if (bReadAtTabStop()) return QAccessible::EditableText;
  return bActs() && facts().role != arSwitch ? QAccessible::Button : qroleFrom(facts().role);
}

// The first source with an answer wins. For a name the order is the paired label, the label after
// a lamp, a caption with a letter or digit, the name given to the widget, a caption of signs, then
// the place.
QString TPaintedAccessible::text(QAccessible::Text t) const {
  // Named by the label paired with it, a control reports what it shows
  // itself (a lamp's letter, a bar's text, a counter's count) after the name,
  // as its description unless it is read as text (the bus carries no value
  // text).
  if (const QString qsLabel = qsPairedLabelName(widget()); !qsLabel.isEmpty()) {
    if (t == QAccessible::Name) return qsLabel;
    if (t == QAccessible::Value) return qsShownText();
    if (t == QAccessible::Description) {
      return facts().qsDescription.isEmpty() && !bReadAtTabStop() ? facts().qsName : facts().qsDescription;
    }
  }
  // The search for labels goes through the parent's children, so a lamp without a parent must not
  // reach it.
  if (t == QAccessible::Name && bLamp() && widget()->parentWidget() != nullptr) {
    if (QString qsName = qsLabelAfter(widget()); !qsName.isEmpty()) return qsName;
  }
  // A caption of signs only (a help button's "?") tells a reader nothing:
  // the name given to the control comes first then.
  const bool bSignsOnly = std::none_of(facts().qsName.begin(), facts().qsName.end(),
                                       [](QChar c) { return c.isLetterOrNumber(); });
  // An empty caption counts as signs only too, as none_of holds for an empty range, and so goes on
  // to the sources below.
  if (t == QAccessible::Name && !bSignsOnly) return facts().qsName;
  if (t == QAccessible::Name && !widget()->accessibleName().isEmpty()) return widget()->accessibleName();
  if (t == QAccessible::Name && !facts().qsName.isEmpty()) return facts().qsName;
  // A lamp, bar, picture or grid without a caption of its own is named
  // by its place; a label's name is its caption alone.
  if (t == QAccessible::Name && facts().role != arStaticText && facts().role != arClient) {
    return qsNameFromPlace(widget());
  }
  if (t == QAccessible::Value) return facts().qsValue;
  if (t == QAccessible::Description && !facts().qsDescription.isEmpty()) return facts().qsDescription;
  return QAccessibleWidget::text(t);
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> TPaintedAccessible::relations(
    QAccessible::Relation match) const {
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found = QAccessibleWidget::relations(match);
  // The label's side of the pair: the control added here is the one this label names. The cast is
  // unchecked and relies on painted controls being QLabels.
  QWidget* pLabelled = static_cast<const QLabel*>(widget())->buddy();
  if ((match & QAccessible::Labelled) != 0 && pLabelled != nullptr) {
    found.append({QAccessible::queryAccessibleInterface(pLabelled), QAccessible::Labelled});
  }
  return found;
}

// Parts are numbered after the child widgets: with two of those, the third part has index 4. A
// part no longer drawn gives -1.
int TPaintedAccessible::indexOfChild(const QAccessibleInterface* pChild) const {
  const auto* pPart = dynamic_cast<const TPartAccessible*>(pChild);
  if (pPart == nullptr) return QAccessibleWidget::indexOfChild(pChild);
  const std::vector<TAccessiblePart> all = parts();
  const auto it = itPartOf(all, pPart->u64Key());
  return it == all.end() ? -1 : QAccessibleWidget::childCount() + static_cast<int>(it - all.begin());
}

std::optional<TAccessiblePart> TPaintedAccessible::part(std::uint64_t u64Key) const {
  // Must come before parts() is asked, which needs a living widget.
  if (!isValid()) return std::nullopt;
  std::vector<TAccessiblePart> all = parts();
  const auto it = itPartOf(all, u64Key);
  if (it == all.end()) return std::nullopt;
  return std::move(*it);
}

QAccessibleInterface* TPaintedAccessible::childAt(int x, int y) const {
  // Child widgets lie over what their parent paints, so they are tried before the parts.
  if (QAccessibleInterface* pWidgetChild = QAccessibleWidget::childAt(x, y)) return pWidgetChild;
  const std::vector<TAccessiblePart> all = parts();
  const QPoint inWidget = widget()->mapFromGlobal(QPoint(x, y));
  // The last part drawn is on top.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (qrectOf(*it).contains(inWidget)) return pPartInterface(it->u64Key);
  }
  return nullptr;
}

// A current part counts as focused only while the control itself has the focus; otherwise, or with
// no current part, there is no key.
std::optional<std::uint64_t> TPaintedAccessible::focusedPartKey() const {
  if (!widget()->hasFocus()) return std::nullopt;
  for (const TAccessiblePart& part : parts()) {
    if (part.bCurrent) return part.u64Key;
  }
  return std::nullopt;
}

QAccessibleInterface* TPaintedAccessible::focusChild() const {
  if (const std::optional<std::uint64_t> focused = focusedPartKey()) return pPartInterface(*focused);
  return QAccessibleWidget::focusChild();
}

void TPaintedAccessible::vTellChangedParts() {
  const std::vector<TAccessiblePart> all = parts();
  // Points into the vector above, which must stay unchanged while this map is in use.
  std::map<std::uint64_t, const TAccessiblePart*> shown;
  for (const TAccessiblePart& part : all) shown.emplace(part.u64Key, &part);
  for (auto it = m_Parts.begin(); it != m_Parts.end();) {
    const auto [u64Key, id] = *it;
    QAccessibleInterface* pPart = QAccessible::accessibleInterface(id);
    const auto now = shown.find(u64Key);
    if (now == shown.end()) {
      // Told before the interface is deleted, as the event still needs it; its key is already
      // missing from the parts, and only the going mark keeps it valid.
      static_cast<TPartAccessible*>(pPart)->vTellGone();
      m_PartsTold.erase(u64Key);
      QAccessible::deleteAccessibleInterface(id);
      it = m_Parts.erase(it);
      continue;
    }
    // A part with no record yet is compared with two empty strings.
    std::pair<QString, QString>& told = m_PartsTold[u64Key];
    const std::pair<QString, QString> heard = heardOf(*now->second);
    if (heard.first != told.first) vTellAccessible(pPart, QAccessible::NameChanged);
    if (heard.second != told.second) vTellAccessible(pPart, QAccessible::DescriptionChanged);
    told = heard;
    ++it;
  }
  std::set<std::uint64_t> keys;
  for (const TAccessiblePart& part : all) {
    keys.insert(part.u64Key);
    // The first call only records the keys, so parts there from the start are not announced.
    // Later, keys 1 and 2 becoming 2 and 3 tell of 3 alone.
    if (m_PartKeysTold && !m_PartKeysTold->contains(part.u64Key)) {
      vTellAccessible(pPartInterface(part.u64Key), QAccessible::ObjectCreated);
    }
  }
  m_PartKeysTold = std::move(keys);
  // Comes last, so that the focus never lands on a part whose creation is still untold.
  vTellFocus();
}

void TPaintedAccessible::vTellFocus() {
  const std::optional<std::uint64_t> focused = focusedPartKey();
  if (focused == m_u64FocusTold) return;
  // Recorded even when the control has lost the focus and nothing is sent: coming back to the same
  // part then differs from the empty record and is told again.
  m_u64FocusTold = focused;
  if (widget()->hasFocus()) vTellAccessible(focused ? pPartInterface(*focused) : this, QAccessible::Focus);
}

TPartAccessible::TPartAccessible(TPaintedAccessible* pOwner, std::uint64_t u64Key)
    : m_pOwner(pOwner), m_u64Key(u64Key) {}

// Without the going mark a part would turn invalid as soon as it is no longer drawn, before its
// removal could be told.
bool TPartAccessible::isValid() const { return bGoing() || m_pOwner->part(m_u64Key).has_value(); }
QAccessibleInterface* TPartAccessible::parent() const { return m_pOwner; }

// The bus carries no value text: a reader hears a part's value (a map
// icon's "on") as its description.
QString TPartAccessible::text(QAccessible::Text t) const {
  if (t != QAccessible::Name && t != QAccessible::Value && t != QAccessible::Description) return QString();
  const std::optional<TAccessiblePart> part = m_pOwner->part(m_u64Key);
  if (!part) return QString();
  return qsFromString(t == QAccessible::Name ? part->name : part->value);
}

QRect TPartAccessible::rect() const {
  const std::optional<TAccessiblePart> part = m_pOwner->part(m_u64Key);
  const QRect inOwner = part ? qrectOf(*part) : QRect();
  if (inOwner.isEmpty()) return QRect();
  return QRect(m_pOwner->pPaintedWidget()->mapToGlobal(inOwner.topLeft()), inOwner.size());
}

QAccessible::State TPartAccessible::state() const {
  const std::optional<TAccessiblePart> part = m_pOwner->part(m_u64Key);
  QAccessible::State state;
  state.invalid = !part;
  // A part partly inside the control still counts as visible; only one wholly outside is not.
  state.invisible = part && !m_pOwner->pPaintedWidget()->rect().intersects(qrectOf(*part));
  state.selectable = part.has_value();
  state.selected = part && part->bSelected;
  state.focusable = part.has_value();
  state.focused = part && part->bCurrent && m_pOwner->pPaintedWidget()->hasFocus();
  return state;
}

void TPartAccessible::doAction(const QString& name) {
  if (name != pressAction()) return;
  if (const std::optional<TAccessiblePart> part = m_pOwner->part(m_u64Key)) {
    QWidget* pPainted = m_pOwner->pPaintedWidget();
    // Taken in fractions, as QRect's own centre rounds: a part from 10 to 15 gives 12.5, not 12.
    const QPointF centre = QRectF(qrectOf(*part)).center();
    // The plain pointer may be captured because the press is dropped once the widget has gone.
    vPressAfterCall(pPainted, [pPainted, centre] { vSendLeftClick(pPainted, centre); });
  }
}
