// TUnitConversion: the one unit conversion window of the program, created at
// start-up: a tab per module of the bound slave window ("Slave", "Extension
// 1" to "Extension 3"), each a TUnitConversionFrame over that module's ports.
#pragma once

#include <array>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"

class TLed;
class THelpFileHandler;
class TMDIChild;
class TSlaveFrame;
class TUnitConversionFrame;

// GUI thread only. The bound window is lent: a slave window unbinds itself
// (vSetExtensions with null) when it goes.
class TUnitConversion : public TForm {
 public:
  explicit TUnitConversion(TComponent* AOwner);

  TPageControl* PageControl1;
  std::array<TTabSheet*, 4> ExtSheets{};
  std::array<TUnitConversionFrame*, 4> ExtFrames{};
  TLed* HelpLed;

  // Binds the frames to the slave window's base and extension modules and
  // reloads them; null unbinds.
  void vSetExtensions(TMDIChild* pSlave);
  TMDIChild* pGetSlave() const { return m_pSlave; }
  TSlaveFrame* pGetModule(std::size_t szIndex) const;
  void vSetHelpFileHandler(THelpFileHandler* pHandler) { m_pHelpFileHandler = pHandler; }

  // The show routine: the slave window's caption, each frame laid out and
  // reloaded with Use disabled, tabs for the present extensions that carry
  // analog or counter ports, the size by the base module's type. Runs on
  // every showing and on the slave window's Unit Conversion command.
  void FormShow(TObject* Sender);
  void CloseButtonClick(TObject* Sender);
  void HelpLedLedClick(TObject* Sender);
  // The frame's Use, then the slave's new state to the other PCs (a local
  // slave only), whether or not anything was stored.
  void ExtUseButtonClick(std::size_t szIndex);

 private:
  TMDIChild* m_pSlave = nullptr;
  THelpFileHandler* m_pHelpFileHandler = nullptr;
};

extern TUnitConversion* UnitConversion;
