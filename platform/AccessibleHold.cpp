// Changes that controls report by themselves reach a reader once they have
// held for a moment. A slave window's indicator reads "Waiting Delivery",
// "Packet Sent" and "Operation" and is disabled and enabled again in every
// poll, several times a second in Auto mode on every window: a reader told
// each step falls behind the operator, and the bus carries hundreds of
// events a second that no one listens to.
#include <QAccessible>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <bit>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/AccessibilityInternal.h"

namespace {

// Longer than a poll's exchange on a good link, so that a poll tells its
// end only, and short enough that no one waits for what a key did.
constexpr int kHoldMs = 150;

std::uint64_t u64Bits(const QAccessible::State& state) {
  return std::bit_cast<std::uint64_t>(state);
}

QAccessible::State stateOf(std::uint64_t u64) { return std::bit_cast<QAccessible::State>(u64); }

// The states that follow what a control shows (an output waiting for its
// slave is disabled, a lamp is lit); the others (the focus, a window's
// activation, a menu's opening) answer the operator and are told at once.
std::uint64_t u64HeldStates() {
  QAccessible::State held;
  held.disabled = true;
  held.checked = true;
  held.checkStateMixed = true;
  return u64Bits(held);
}

// What changed on one object since it was last told, in the order the
// objects first changed, which is the order their holds end.
struct THeld {
  QPointer<QObject> pObject;
  QDeadlineTimer due;
  bool bName = false;
  bool bDescription = false;
  std::optional<QVariant> value;
  std::uint64_t u64States = 0;  // the held states that changed
  std::uint64_t u64Before = 0;  // their values before they did
};

// What a reader was told last of an object.
struct TTold {
  std::optional<QString> qsName;
  std::optional<QString> qsDescription;
  std::optional<QVariant> value;
};

void vHoldOrTell(QAccessibleEvent* pEvent);

class THold : public QObject {
 public:
  static THold& Instance() {
    static auto* pInstance = new THold;
    return *pInstance;
  }

  QAccessible::UpdateHandler pListener = nullptr;

  void vTell(QAccessibleEvent* pEvent) {
    if (pListener != nullptr) {
      pListener(pEvent);
      return;
    }
    // Without a handler Qt hands the event to the platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(pEvent);
    QAccessible::installUpdateHandler(vHoldOrTell);
  }

  // False for an event told at once.
  bool bHold(QAccessibleEvent* pEvent) {
    QObject* pObject = pEvent->object();
    if (pObject == nullptr || pEvent->child() != -1) return false;
    switch (pEvent->type()) {
      case QAccessible::NameChanged:
        pHeldOf(pObject)->bName = true;
        return true;
      case QAccessible::DescriptionChanged:
        pHeldOf(pObject)->bDescription = true;
        return true;
      case QAccessible::ValueChanged:
        pHeldOf(pObject)->value = static_cast<QAccessibleValueChangeEvent*>(pEvent)->value();
        return true;
      case QAccessible::StateChanged: {
        const std::uint64_t u64Changed = u64Bits(static_cast<QAccessibleStateChangeEvent*>(pEvent)->changedStates());
        if ((u64Changed & ~u64HeldStates()) != 0) return false;
        // Qt tells of a state once it has changed: before, it was the other.
        THeld* pHeld = pHeldOf(pObject);
        const std::uint64_t u64New = u64Changed & ~pHeld->u64States;
        pHeld->u64Before |= ~u64Bits(pEvent->accessibleInterface()->state()) & u64New;
        pHeld->u64States |= u64New;
        return true;
      }
      default:
        return false;
    }
  }

 private:
  THold() : QObject(qApp) {
    m_Timer.setSingleShot(true);
    QObject::connect(&m_Timer, &QTimer::timeout, this, [this] { vTellDue(); });
  }

  THeld* pHeldOf(QObject* pObject) {
    for (THeld& held : m_Held) {
      if (held.pObject == pObject) return &held;
    }
    THeld& held = m_Held.emplace_back();
    held.pObject = pObject;
    held.due = QDeadlineTimer(kHoldMs);
    if (!m_Timer.isActive()) m_Timer.start(kHoldMs);
    return &held;
  }

  void vTellDue() {
    std::vector<THeld> due;
    while (!m_Held.empty() && m_Held.front().due.hasExpired()) {
      due.push_back(std::move(m_Held.front()));
      m_Held.erase(m_Held.begin());
    }
    if (!m_Held.empty()) m_Timer.start(static_cast<int>(m_Held.front().due.remainingTime()));
    for (const THeld& held : due) vTellChanges(held);
  }

  // Tells what differs from what was told last; a change undone within
  // the hold (enabled, disabled, enabled) is not told at all. What does not
  // show (a hidden window's heartbeat lamp) tells nothing: a reader reads a
  // window anew as it shows. It is kept as told all the same, so that the
  // first change after the window shows is told, even one back to what a
  // reader last heard before it hid.
  void vTellChanges(const THeld& held) {
    QObject* pObject = held.pObject;
    QAccessibleInterface* pInterface = pObject != nullptr ? QAccessible::queryAccessibleInterface(pObject) : nullptr;
    if (pInterface == nullptr || !pInterface->isValid()) return;
    const QAccessible::State now = pInterface->state();
    const bool bShows = !now.invisible;
    TTold& told = toldOf(pObject);
    const auto tellText = [&](std::optional<QString>& qsTold, QAccessible::Text text, QAccessible::Event kind) {
      const QString qsNow = pInterface->text(text);
      if (qsTold == qsNow) return;
      qsTold = qsNow;
      QAccessibleEvent event(pObject, kind);
      if (bShows) vTell(&event);
    };
    if (held.bName) tellText(told.qsName, QAccessible::Name, QAccessible::NameChanged);
    if (held.bDescription) tellText(told.qsDescription, QAccessible::Description, QAccessible::DescriptionChanged);
    if (held.value && told.value != held.value) {
      told.value = held.value;
      QAccessibleValueChangeEvent event(pObject, *held.value);
      if (bShows) vTell(&event);
    }
    const std::uint64_t u64Changed = (u64Bits(now) ^ held.u64Before) & held.u64States;
    if (bShows && u64Changed != 0) {
      QAccessibleStateChangeEvent event(pObject, stateOf(u64Changed));
      vTell(&event);
    }
  }

  TTold& toldOf(QObject* pObject) {
    auto [it, bNew] = m_Told.try_emplace(pObject);
    if (bNew) QObject::connect(pObject, &QObject::destroyed, this, [this, pObject] { m_Told.erase(pObject); });
    return it->second;
  }

  QTimer m_Timer;
  std::vector<THeld> m_Held;
  std::unordered_map<const QObject*, TTold> m_Told;
};

void vHoldOrTell(QAccessibleEvent* pEvent) {
  THold& hold = THold::Instance();
  if (!hold.bHold(pEvent)) hold.vTell(pEvent);
}

}  // namespace

void vInstallAccessibleHold() { QAccessible::installUpdateHandler(vHoldOrTell); }

void vSetAccessibleListener(QAccessible::UpdateHandler pListener) { THold::Instance().pListener = pListener; }
