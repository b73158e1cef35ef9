/*
 * Shows the unit conversion of one slave in a window with four tabs, one frame for each module.
 * vSetExtensions binds the frames to the slave's modules and has to come before showing, since
 * FormShow does nothing without a slave. FormShow lays out and reloads the frames, then picks tabs
 * and window size from the module types. Storing is left to the frame: ExtUseButtonClick passes
 * the click on and then broadcasts the slave's state.
 */
#include "slaves/Form_unitconversion.h"

#include "components/Led.h"
#include "foundation/Thelpfilehandler.h"
#include "slaves/Frame_unitconversion.h"
#include "slaves/TSlave.h"
#include "slaves/Tslaveframe.h"

TUnitConversion* UnitConversion = nullptr;

namespace {
// A module of this type has only digital ports: nothing to convert.
constexpr std::uint8_t DIGITAL_ONLY_TYPE = 3;
// A base module of this type gets the smaller window, 373 by 180 instead of 641 by 361.
constexpr std::uint8_t SINGLE_COUNTER_TYPE = 5;
}  // namespace

TUnitConversion::TUnitConversion(TComponent* AOwner) : TForm(AOwner) {
  Name = "UnitConversion";
  SetCaption("Unit Conversion Setup");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetFormStyle(fsStayOnTop);
  SetPosition(poMainFormCenter);
  SetClientWidth(632);
  SetClientHeight(332);
  OnShow = [this](TObject* Sender) { FormShow(Sender); };

  PageControl1 = new TPageControl(this);
  PageControl1->Name = "PageControl1";
  PageControl1->SetParent(this);
  PageControl1->SetAlign(alClient);
  const char* const apszCaptions[] = {"Slave", "Extension 1", "Extension 2", "Extension 3"};
  for (std::size_t i = 0; i < ExtSheets.size(); ++i) {
    TTabSheet* pSheet = new TTabSheet(this);
    pSheet->Name = "Ext" + std::to_string(i) + "Sheet";
    pSheet->SetPageControl(PageControl1);
    pSheet->SetCaption(apszCaptions[i]);
    ExtSheets[i] = pSheet;
    TUnitConversionFrame* pFrame = new TUnitConversionFrame(this);
    pFrame->Name = "Ext" + std::to_string(i);
    pFrame->SetParent(pSheet);
    pFrame->UseButton->OnClick = [this, i](TObject*) { ExtUseButtonClick(i); };
    pFrame->CloseButton->OnClick = [this](TObject* Sender) { CloseButtonClick(Sender); };
    ExtFrames[i] = pFrame;
  }

  HelpLed = new TLed(this, "?", lsCircle);
  HelpLed->Name = "HelpLed";
  HelpLed->SetParent(this);
  HelpLed->SetBounds(ClientWidth() - 24, 2, 20, 20);
  HelpLed->vSetONColor(clLime);
  HelpLed->vSetOFFColor(clPurple);
  HelpLed->vSetLedTextFontSize(12);
  HelpLed->OnLedClick = [this](TObject* Sender) { HelpLedLedClick(Sender); };
}

TSlaveFrame* TUnitConversion::pGetModule(std::size_t szIndex) const {
  return ExtFrames[szIndex]->pGetModule();
}

void TUnitConversion::vSetExtensions(TMDIChild* pSlave) {
  m_pSlave = pSlave;
  for (std::size_t i = 0; i < ExtFrames.size(); ++i) {
    ExtFrames[i]->vSetSlave(pSlave != nullptr ? pSlave->pGetModule(static_cast<std::uint32_t>(i)) : nullptr);
  }
}

void TUnitConversion::FormShow(TObject*) {
  if (m_pSlave == nullptr) return;
  SetCaption(m_pSlave->Caption());
  for (TUnitConversionFrame* pFrame : ExtFrames) {
    pFrame->vUpdateLayout();
    pFrame->vUpdate();
    // Comes after the reload, so the button starts disabled whatever the reload did to the frame.
    pFrame->UseButton->SetEnabled(false);
  }
  // Starts at 1: the base module's tab stays visible whatever its type.
  for (std::size_t i = 1; i < ExtSheets.size(); ++i) {
    const TSlaveFrame* pModule = m_pSlave->pGetModule(static_cast<std::uint32_t>(i));
    ExtSheets[i]->SetTabVisible(pModule->u8GetPresent() != 0 && pModule->u8GetDeviceType() != DIGITAL_ONLY_TYPE);
  }
  if (m_pSlave->pGetModule(0)->u8GetDeviceType() == SINGLE_COUNTER_TYPE) {
    SetWidth(373);
    SetHeight(180);
  } else {
    SetWidth(641);
    SetHeight(361);
  }
  // The client width has just changed with the window size. Left at the constructor's 632 - 24 =
  // 608, the LED would lie outside a window 373 wide.
  HelpLed->SetBounds(ClientWidth() - 24, 2, 20, 20);
}

void TUnitConversion::CloseButtonClick(TObject*) { Close(); }

void TUnitConversion::HelpLedLedClick(TObject*) {
  if (m_pHelpFileHandler != nullptr) m_pHelpFileHandler->vShowHelp("UnitConversion");
}

void TUnitConversion::ExtUseButtonClick(std::size_t szIndex) {
  // The frame handles the click first, so that the broadcast after it carries what the frame
  // stored.
  ExtFrames[szIndex]->UseButtonClick(ExtFrames[szIndex]->UseButton);
  if (m_pSlave != nullptr && m_pSlave->u8GetRemote() == 0) m_pSlave->vBroadcastSlaveUpdate();
}
