/*
 * Shows and edits a counter output in two modes that share the port's value and one edit. In value
 * mode the edit's text goes to the port, and value events come back through vShowValue; two flags
 * keep these directions from feeding each other. In frequency mode the bar's position is a table
 * row, and moving the bar stores that row's device value. Mode, range and route events set the
 * controls again.
 */
#include "slaves/Frame_counteroutputport.h"

#include "foundation/NorvaBase.h"
#include "foundation/ScopeExit.h"
#include "platform/Accessibility.h"

TCounterOutputPortFrame::TCounterOutputPortFrame(TComponent* AOwner, TVexonPort* pPort)
    : TTCounterPortFrame(AOwner, pPort) {
  SetBounds(0, 0, 155, 58);
  vPlaceLabel(2, 2, 151);
  ValueEdit = pAddControl<TEdit>("ValueEdit", this, 6, 18, 143, 21);
  ValueEdit->SetAlignment(taRightJustify);
  ValueEdit->SetText("0");
  ValueEdit->OnKeyPress = [this](TObject* Sender, char& Key) { ValueEditKeyPress(Sender, Key); };
  ValueEdit->OnChange = [this](TObject* Sender) { ValueEditChange(Sender); };
  ValueLabel = pAddControl<TLabel>("ValueLabel", this, 57, 20, 90, 20);
  ValueLabel->SetAutoSize(false);
  ValueLabel->SetAlignment(taRightJustify);
  ValueLabel->Font.SetHeight(-16);
  RouteLabel = pAddControl<TLabel>("RouteLabel", this, 4, 32, 10, 13);
  RouteLabel->Font.SetStyle({fsBold});
  RouteLabel->SetCaption("R");
  FreqBar = pAddControl<TTrackBar>("FreqBar", this, 18, 18, 79, 23);
  FreqBar->SetFrequency(1000);
  // Set before the range is, so a range that moves the bar already reaches FreqBarChange;
  // ValueEdit has to exist by then.
  FreqBar->OnChange = [this](TObject* Sender) { FreqBarChange(Sender); };
  // A reader hears the frequency the edit shows, not the table row.
  vSetAccessibleSliderValues(
      FreqBar,
      [this](int iRow) {
        const std::span<const TCounterPair> table = GetTable();
        // A negative row would become a huge index in the cast, so it counts as row 0; a row past
        // the pairs reads as 0 Hz.
        const auto szRow = static_cast<std::size_t>(std::max(iRow, 0));
        return szRow < u32GetPairCount(table) ? static_cast<double>(table[szRow].u32Shown) : 0.0;
      },
      "Hz");
  FreqSpin = pAddControl<TSpinButton>("FreqSpin", this, 6, 20, 15, 21);
  FreqSpin->OnUpClick = [this](TObject* Sender) { FreqSpinUpClick(Sender); };
  FreqSpin->OnDownClick = [this](TObject* Sender) { FreqSpinDownClick(Sender); };

  vListen(&TVexonPort::OnAutoModeChanged, [this](TVexonPort*) { vOnAutoModeChanged(); });
  vListen(&TVexonPort::OnRoutedChanged, [this](TVexonPort*) { vLayout(); });
  vListen(&TVexonPort::OnValueChanged, [this](TVexonPort*) { vShowValue(); });
  vListen(&TVexonPort::OnRangeChanged, [this](TVexonPort*) { vOnRangeChanged(); });
  // The range comes before vShowValue, as the bar clamps a position to the range it has at that
  // moment.
  FreqBar->SetRange(static_cast<int>(pPort->u32GetValueMin()), static_cast<int>(pPort->u32GetValueMax()));
  vShowValue();
  vLayout();
}

std::span<const TCounterPair> TCounterOutputPortFrame::GetTable() const {
  if (pGetPort()->u8FrequencyTable == 1) return COUNTER_PAIR_TABLE_2;
  return COUNTER_PAIR_TABLE_1;
}

// The route decides between edit and label, the mode whether bar and arrows show. The edit keeps
// its right edge in both modes: 94 + 55 and 6 + 143 are both 149.
void TCounterOutputPortFrame::vLayout() {
  const TVexonPort* pPort = pGetPort();
  const bool bRouted = pPort->bGetRouted();
  const bool bFrequencyMode = pPort->bGetAutoMode();
  ValueEdit->SetVisible(!bRouted);
  ValueLabel->SetVisible(bRouted);
  RouteLabel->SetVisible(bRouted);
  ValueEdit->SetReadOnly(bFrequencyMode);
  if (bFrequencyMode) {
    ValueEdit->SetBounds(94, ValueEdit->Top(), 55, ValueEdit->Height());
  } else {
    ValueEdit->SetBounds(6, ValueEdit->Top(), 143, ValueEdit->Height());
  }
  FreqBar->SetVisible(bFrequencyMode);
  FreqSpin->SetVisible(bFrequencyMode);
}

void TCounterOutputPortFrame::vShowValue() {
  const TVexonPort* pPort = pGetPort();
  if (pPort->bGetAutoMode()) {
    // A value no row carries gives the row count, which the bar clamps to
    // its last row.
    FreqBar->SetPosition(static_cast<int>(u32GetPairIndex(GetTable(), pPort->u32GetPortValue())));
    return;
  }
  const String strValue = NorvaBase::strIntToText(pPort->u32GetPortValue());
  // While the operator types, the edit is the source: rewriting it would move
  // the caret and replace a refused text. A value shown is no typed one: a
  // count above the typed range must not come back as "Invalid value!".
  if (!m_bStoringTypedValue) {
    m_bShowingValue = true;
    ValueEdit->SetText(strValue);
    m_bShowingValue = false;
  }
  ValueLabel->SetCaption(strValue);
}

// Switching on takes the bar to row 1. If that moves it, FreqBarChange stores the row's device
// value before vShowValue looks the port's value up. Switching off takes the bar to 0, which
// FreqBarChange ignores, and vShowValue then writes the port's count into the edit.
void TCounterOutputPortFrame::vOnAutoModeChanged() {
  FreqBar->SetPosition(pGetPort()->bGetAutoMode() ? 1 : 0);
  vShowValue();
  vLayout();
}

void TCounterOutputPortFrame::vOnRangeChanged() {
  const TVexonPort* pPort = pGetPort();
  FreqBar->SetRange(static_cast<int>(pPort->u32GetValueMin()), static_cast<int>(pPort->u32GetValueMax()));
  // In frequency mode a move to row 0 also stores that row's device value in the port.
  FreqBar->SetPosition(0);
}

void TCounterOutputPortFrame::FreqBarChange(TObject*) {
  TVexonPort* pPort = pGetPort();
  // Mode and range events move the bar in value mode too; without this check they would overwrite
  // the typed count.
  if (!pPort->bGetAutoMode()) return;
  const std::span<const TCounterPair> table = GetTable();
  const auto szRow = static_cast<std::size_t>(FreqBar->Position());
  if (szRow >= u32GetPairCount(table)) return;
  pPort->vSetValueSilent(table[szRow].u32Device);
  // The silent store brings no vShowValue, so the edit is written here. ValueEditChange ignores
  // the text in frequency mode; otherwise the frequency would be stored as a count.
  ValueEdit->SetText(NorvaBase::strIntToText(table[szRow].u32Shown));
}

void TCounterOutputPortFrame::FreqSpinUpClick(TObject*) { FreqBar->SetPosition(FreqBar->Position() + 1); }

void TCounterOutputPortFrame::FreqSpinDownClick(TObject*) { FreqBar->SetPosition(FreqBar->Position() - 1); }

void TCounterOutputPortFrame::ValueEditKeyPress(TObject*, char& Key) {
  constexpr char BACKSPACE = '\b';
  constexpr char ENTER = '\r';
  if (Key == BACKSPACE || Key == ENTER) return;
  // The length is taken before the key is added, so a tenth digit still passes: 2147483647 can be
  // typed and stored, while 2147483648 is refused by vStoreTypedValue.
  if (Key >= '0' && Key <= '9' && ValueEdit->Text().length() <= 9) return;
  Key = 0;
}

void TCounterOutputPortFrame::ValueEditChange(TObject*) {
  TVexonPort* pPort = pGetPort();
  if (pPort->bGetAutoMode() || m_bShowingValue) return;
  m_bStoringTypedValue = true;
  // Clears the flag also when storing throws; left set, it would stop vShowValue from updating the
  // edit.
  TOnScopeExit typed{[this] { m_bStoringTypedValue = false; }};
  vStoreTypedValue(ValueEdit->Text());
}

void TCounterOutputPortFrame::vStoreTypedValue(const String& strText) {
  TVexonPort* pPort = pGetPort();
  // Emptying the edit to type a new count stores 0 without a message, and the edit stays empty
  // because vShowValue leaves it alone meanwhile.
  if (strText.empty()) {
    pPort->vSetValue(0);
    return;
  }
  // Stays -1 when the conversion throws, so text that is no number takes the same path as a
  // negative one.
  std::int32_t i32Value = -1;
  try {
    i32Value = StrToInt(strText);
  } catch (const EConvertError&) {
  }
  // A negative count (pasted) is no count the port can hold either.
  if (i32Value < 0) {
    NorvaBase::vShowErrorMessage("Invalid value!");
    pPort->vSetValue(0);
    return;
  }
  pPort->vSetValue(static_cast<std::uint32_t>(i32Value));
}
