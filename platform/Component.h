// The roots of the class library's object tree: TObject, the notify event and
// TComponent, which owns the components created with it as their owner.
#pragma once

#include <functional>
#include <vector>

#include "platform/SysUtils.h"

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// An event with only its sender; fires only when bound.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component owns the components constructed with it as their Owner and
// deletes them, last created first, when it is deleted. A component deleted
// on its own leaves its owner's list. Components belong to the thread that
// created them (for everything visual: the GUI thread).
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  String Name;

  TComponent* Owner() const { return m_pOwner; }
  int ComponentCount() const { return static_cast<int>(m_Components.size()); }
  // The owned component at a 0-based index in creation order; null past the end.
  TComponent* Components(int index) const;
  // The first owned component whose Name equals name, ignoring ASCII letter
  // case as the class library does; null when none.
  TComponent* FindComponent(const String& name) const;

 protected:
  // Deletes every owned component now; derived destructors call it when their
  // owned components need the derived part still alive.
  void DestroyComponents();

 private:
  TComponent* m_pOwner;
  std::vector<TComponent*> m_Components;
};
