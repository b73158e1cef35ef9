// TUnitConversion: the one unit conversion window of the program, created at
// start-up. So far it only keeps the slave window it is bound to and that
// window's module frames; its pages of scaling settings are to come.
#pragma once

#include <array>

#include "platform/Forms.h"

class TMDIChild;
class TSlaveFrame;

// GUI thread only. The bound window is lent: a slave window unbinds itself
// (vSetExtensions with null) when it goes.
class TUnitConversion : public TForm {
 public:
  explicit TUnitConversion(TComponent* AOwner);

  // Binds the window to the slave window's base and extension modules;
  // null unbinds it.
  void vSetExtensions(TMDIChild* pSlave);
  TMDIChild* pGetSlave() const { return m_pSlave; }
  TSlaveFrame* pGetModule(std::size_t szIndex) const { return m_Modules[szIndex]; }

 private:
  TMDIChild* m_pSlave = nullptr;
  std::array<TSlaveFrame*, 4> m_Modules{};
};

extern TUnitConversion* UnitConversion;
