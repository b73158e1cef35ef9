#include "slaves/Form_unitconversion.h"

#include "slaves/TSlave.h"

TUnitConversion* UnitConversion = nullptr;

TUnitConversion::TUnitConversion(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Unit Conversion Setup");
}

void TUnitConversion::vSetExtensions(TMDIChild* pSlave) {
  m_pSlave = pSlave;
  for (std::uint32_t i = 0; i < m_Modules.size(); ++i) {
    m_Modules[i] = pSlave != nullptr ? pSlave->pGetModule(i) : nullptr;
  }
}
