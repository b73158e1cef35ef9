// Test helper: a client of assistive technology that listens in the test's
// own process, hearing each event the kit tells as a reader would.
#pragma once

#include <QAccessible>
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/AccessibilityInternal.h"
#include "tests/platform/EventPump.h"

// Qt passes its events to an in-process handler only while the platform
// reports a listening client: a switch that QtGui exports without a public
// header. The offscreen platform keeps the base integration's object.
class QPlatformAccessibility {
 public:
  Q_GUI_EXPORT void setActive(bool active);
};
class QPlatformIntegration {
 public:
  Q_GUI_EXPORT QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
 public:
  Q_GUI_EXPORT static QPlatformIntegration* platform_integration;
};

// An in-process client that listens while it lives: each event it hears,
// as its kind and the name of the object it is about, told as a reader's
// would be. It counts apart the events about an object no longer valid:
// Qt's bridge passes them to no reader.
class TListeningClient {
 public:
  using THeard = std::pair<QAccessible::Event, QString>;
  TListeningClient() {
    s_pClient = this;
    vSetAccessibleListener([](QAccessibleEvent* pEvent) {
      QAccessibleInterface* pInterface = pEvent->accessibleInterface();
      if (pInterface != nullptr && !pInterface->isValid()) ++s_pClient->szDropped;
      s_pClient->heard.emplace_back(pEvent->type(),
                                    pInterface != nullptr ? pInterface->text(QAccessible::Name) : QString());
    });
    QGuiApplicationPrivate::platform_integration->accessibility()->setActive(true);
  }
  ~TListeningClient() {
    QGuiApplicationPrivate::platform_integration->accessibility()->setActive(false);
    vSetAccessibleListener(nullptr);
    s_pClient = nullptr;
  }
  bool bHears(const THeard& event) {
    return bPumpUntil([&] { return std::find(heard.begin(), heard.end(), event) != heard.end(); });
  }
  std::size_t szCount(QAccessible::Event kind) const {
    return std::count_if(heard.begin(), heard.end(), [kind](const THeard& event) { return event.first == kind; });
  }
  std::vector<THeard> heard;
  std::size_t szDropped = 0;

 private:
  static inline TListeningClient* s_pClient = nullptr;
};
