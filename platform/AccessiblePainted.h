// Platform-internal: the interface of a painted control (a lamp, a bar, a
// picture, a diagram) and of the parts it reports (a diagram's icons).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/AccessibleInterfaces.h"
#include "platform/QtHost.h"

class TPaintedAccessible;

// A part a painted control reports (an icon of a diagram), read live: the
// part of its key, wherever it is in the list.
class TPartAccessible : public TDrawnAccessible, public QAccessibleActionInterface {
 public:
  TPartAccessible(TPaintedAccessible* pOwner, std::uint64_t u64Key);

  std::uint64_t u64Key() const { return m_u64Key; }
  bool isValid() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text t) const override;
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Graphic; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  TPaintedAccessible* m_pOwner;
  std::uint64_t m_u64Key;
};

// A painted control: reads what its control reported, live, so that the
// interface Qt makes once and caches never goes stale. A text read at a Tab
// stop (a count) is read as a read-only text: a reader says what it shows
// and hears each change of it as the text that replaced the old one.
class TPaintedAccessible : public QAccessibleWidget,
                           public QAccessibleValueInterface,
                           public QAccessibleTextInterface {
 public:
  explicit TPaintedAccessible(TPaintedWidget* pWidget) : QAccessibleWidget(pWidget) {}

  const TAccessibleFacts& facts() const { return static_cast<TPaintedWidget*>(widget())->accessible; }

  bool bActs() const { return facts().bActs && facts().bActs(); }
  bool bLamp() const { return facts().role == arIndicator || facts().role == arSwitch; }
  // A text shown for reading at a Tab stop of its own (a count): a
  // read-only field to a reader, as a value box is; other texts take no focus.
  bool bReadAtTabStop() const {
    return facts().role == arStaticText && !bActs() && (widget()->focusPolicy() & Qt::TabFocus) != 0;
  }
  // What the control shows: its value, else its caption.
  QString qsShownText() const { return facts().qsValue.isEmpty() ? facts().qsName : facts().qsValue; }
  QAccessible::Role role() const override;
  QString text(QAccessible::Text t) const override;
  // A label tells what it labels; a control, the label that names it.
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override;
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = facts().bCheckable;
    state.checked = facts().bCheckable && facts().bChecked;
    // A lamp that only shows a state cannot be checked by the operator.
    state.readOnly = (bLamp() && !bActs()) || bReadAtTabStop();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface && facts().role == arProgressBar) {
      return static_cast<QAccessibleValueInterface*>(this);
    }
    if (type == QAccessible::TextInterface && bReadAtTabStop()) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (bActs()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    if (name != pressAction() || !bActs()) {
      QAccessibleWidget::doAction(name);
      return;
    }
    auto* pPainted = static_cast<TPaintedWidget*>(widget());
    vPressAfterCall(pPainted, [pPainted] {
      if (pPainted->accessible.bActs && pPainted->accessible.bActs()) pPainted->vPress();
    });
  }

  // The widget's children, then the parts it reports.
  int childCount() const override { return QAccessibleWidget::childCount() + iPartCount(); }
  QAccessibleInterface* child(int index) const override {
    const int iWidgets = QAccessibleWidget::childCount();
    if (index < iWidgets) return QAccessibleWidget::child(index);
    const std::vector<TAccessiblePart> all = parts();
    const auto iPart = static_cast<std::size_t>(index - iWidgets);
    return iPart < all.size() ? pPartInterface(all[iPart].u64Key) : nullptr;
  }
  // The parts are asked for once, however many there are.
  QAccessibleInterface* childAt(int x, int y) const override;
  // The current part while the control has the focus; else as Qt's own.
  QAccessibleInterface* focusChild() const override;
  // A part's index is where its key is now; -1 once it is gone.
  int indexOfChild(const QAccessibleInterface* pChild) const override;
  ~TPaintedAccessible() override {
    for (const auto& [u64Key, id] : m_Parts) QAccessible::deleteAccessibleInterface(id);
  }

  std::vector<TAccessiblePart> parts() const {
    return facts().parts ? facts().parts() : std::vector<TAccessiblePart>();
  }
  int iPartCount() const { return static_cast<int>(parts().size()); }
  // The part of the key as the control reports it now; none when the
  // control is gone or shows no part of that key.
  std::optional<TAccessiblePart> part(std::uint64_t u64Key) const;
  QWidget* pPaintedWidget() const { return widget(); }

  QAccessibleInterface* pPartInterface(std::uint64_t u64Key) const {
    return pKeptInterface(m_Parts, u64Key, [&] {
      m_PartsTold[u64Key] = heardOf(part(u64Key));
      return new TPartAccessible(const_cast<TPaintedAccessible*>(this), u64Key);
    });
  }
  // Tells of each part a client holds whose name or value is no longer
  // what it was told, or that is gone; of the parts that came since; and
  // of the focus, if it moved (vTellFocus).
  void vTellChangedParts();
  // Tells where the focus is, if a reader heard it elsewhere: on the
  // current part while the control has the focus, else, once no part is
  // current (it went, or a click left it), on the control, where the keys
  // go on.
  void vTellFocus();
  // The control took the focus: Qt tells it on the control itself, before
  // the current part is told.
  void vFocusToldOnControl() { m_u64FocusTold.reset(); }

  QVariant currentValue() const override { return facts().dNumber; }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return facts().dMaximum; }
  QVariant minimumValue() const override { return facts().dMinimum; }
  QVariant minimumStepSize() const override { return 1; }

  // The shown text, read only, with no caret or selection of its own.
  QString text(int iStart, int iEnd) const override { return qsShownText().mid(iStart, iEnd - iStart); }
  int characterCount() const override { return static_cast<int>(qsShownText().size()); }
  void selection(int, int* piStart, int* piEnd) const override { *piStart = *piEnd = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* piStart, int* piEnd) const override {
    *piStart = 0;
    *piEnd = characterCount();
    return QString();
  }

 private:
  // The current part's key while the control has the focus.
  std::optional<std::uint64_t> focusedPartKey() const;
  // The part of the key among all; their end when none is.
  static std::vector<TAccessiblePart>::const_iterator itPartOf(const std::vector<TAccessiblePart>& all,
                                                              std::uint64_t u64Key) {
    return std::find_if(all.begin(), all.end(),
                        [u64Key](const TAccessiblePart& part) { return part.u64Key == u64Key; });
  }
  // A part's name and value (its description) as a reader hears them.
  static std::pair<QString, QString> heardOf(const std::optional<TAccessiblePart>& part) {
    return part ? std::pair(qsFromString(part->name), qsFromString(part->value)) : std::pair<QString, QString>();
  }

  // By part key: the interfaces clients hold, and what they were told of each.
  mutable std::map<std::uint64_t, QAccessible::Id> m_Parts;
  mutable std::map<std::uint64_t, std::pair<QString, QString>> m_PartsTold;
  // The keys of the parts clients were told of; none before the first telling.
  std::optional<std::set<std::uint64_t>> m_PartKeysTold;
  // The part a reader heard focused; none when it heard the control.
  std::optional<std::uint64_t> m_u64FocusTold;
};
