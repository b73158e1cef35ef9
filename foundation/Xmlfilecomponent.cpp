/*
 * Creates the file at once, so the forwarding members need no null check.
 */
#include "foundation/Xmlfilecomponent.h"

TXMLFileComponent::TXMLFileComponent(TComponent* pOwner)
    : TComponent(pOwner), m_pFile(std::make_unique<TXMLFile>()) {}
