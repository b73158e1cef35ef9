// Test helper: the program's desk started as the program starts it, with
// the windows the tests create themselves (unit conversion, safe mode, the
// time window) in their global places, and slave windows made on demand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "shell/Form_timeset.h"
#include "slaves/Form_safemodesettings.h"
#include "slaves/Form_unitconversion.h"
#include "slaves/TSlave.h"
#include "tests/shell/MainWindowRig.h"

class TDeskRig : public ::testing::Test {
 protected:
  TDeskRig() {
    UnitConversion = &unitConversion;
    SafeModeSettingsForm = &safeMode;
    TimeSet = &timeSet;
    run.vStart();
  }
  ~TDeskRig() override {
    UnitConversion = nullptr;
    SafeModeSettingsForm = nullptr;
    TimeSet = nullptr;
  }

  // A slave window of the slave type with the extension modules given.
  TMDIChild* pNewSlave(std::uint8_t u8Type, const String& strExtensions) {
    run.pForm->vCreateSlaveWindow(u8Type);
    TMDIChild* pSlave = run.pWindow(run.u32WindowCount() - 1);
    pSlave->vSetExtensions(strExtensions);
    return pSlave;
  }

  TTestProgramDir programDir;
  TUnitConversion unitConversion{nullptr};
  TSafeModeSettingsForm safeMode{nullptr};
  TTimeSet timeSet{nullptr};
  TMainWindowRun run;
};
