#include "platform/Component.h"

TComponent::TComponent(TComponent* AOwner) : m_pOwner(AOwner) {
  if (m_pOwner != nullptr) m_pOwner->m_Components.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (m_pOwner != nullptr) std::erase(m_pOwner->m_Components, this);
}

void TComponent::DestroyComponents() {
  // Each deletion takes the component out of this list, and may take others
  // with it (a parent deletes its children), so the list is re-read each time.
  while (!m_Components.empty()) delete m_Components.back();
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) return nullptr;
  return m_Components[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const String& name) const {
  if (name.empty()) return nullptr;
  const String strWanted = UpperCase(name);
  for (TComponent* pComponent : m_Components) {
    if (UpperCase(pComponent->Name) == strWanted) return pComponent;
  }
  return nullptr;
}
