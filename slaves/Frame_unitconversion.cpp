/*
 * Builds the groups of edits and check boxes for a module's analog and counter ports and moves the
 * values between them and the TVexonPort objects. The constructor creates the eight groups once;
 * vSetSlave then binds a module and vUpdate fills the controls from its ports. A change to a
 * control enables Use, which runs the analog or the counter check: the edits are read into locals,
 * the first failure shows a box and ends the run, and the ports are written after the last edit
 * has passed. The Inverted box is the exception, as its click also writes to the port at once.
 * Controls and ports are matched by the port ids ("AO1", "CI2") that also begin the component
 * names.
 */
#include "slaves/Frame_unitconversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "comm/Tvexonport.h"
#include "foundation/NorvaBase.h"
#include "foundation/Txmllines.h"
#include "slaves/Tslaveframe.h"

namespace {

// Pixel sizes shared by the builders below. Positions of rows and checks are relative to their
// group box, those of the groups to the frame.
constexpr int GROUP_WIDTH = 268;
constexpr int OUTPUT_GROUP_HEIGHT = 108;
// Five edit rows end at 18 + 4 * 23 + 21 = 131, the two checks stand at 135 and the value bar
// fills 155 to 175, so 176 just encloses them. Another row needs a taller group, and the counter
// groups and buttons sharing the frame have to be looked at too.
constexpr int INPUT_GROUP_HEIGHT = 176;
constexpr int ROW_HEIGHT = 23;
constexpr int FIRST_ROW = 18;
constexpr int LABEL_LEFT = 8;
constexpr int EDIT_LEFT = 150;
constexpr int EDIT_WIDTH = 108;
// Used twice: as the edits' typing limit, and again in bCheckUnit when the text is stored.
constexpr int UNIT_LENGTH = 5;
// Highest values the edits take: the device's four-digit display and its
// decimal point leave five digits.
constexpr double MAX_LIMIT = 99999;
// One below the highest maximum, so that a minimum at its own limit still leaves a valid maximum
// above it: 99998 with 99999. The low alarm takes the same limit against the high alarm.
constexpr double MIN_LIMIT = 99998;

// Top of a row inside its group, counted from 0: row 2 lies at 18 + 2 * 23 = 64.
int iRow(int iIndex) { return FIRST_ROW + iIndex * ROW_HEIGHT; }

// Owner and parent are separate: the frame owns the controls, while the parent decides where one
// is drawn and what its coordinates count from. Since controls of different groups share that one
// owner, callers prefix the names with the port id to keep them distinct.
template <class TControlClass>
TControlClass* pAdd(TComponent* pOwner, TWinControl* pParent, const String& strName, int iLeft, int iTop,
                    int iWidth, int iHeight) {
  auto* pControl = new TControlClass(pOwner);
  pControl->Name = strName;
  pControl->SetParent(pParent);
  pControl->SetBounds(iLeft, iTop, iWidth, iHeight);
  return pControl;
}

TGroupBox* pAddGroup(TWinControl* pFrame, const String& strName, const char* pszCaption, int iLeft, int iTop,
                     int iHeight) {
  auto* pGroup = pAdd<TGroupBox>(pFrame, pFrame, strName, iLeft, iTop, GROUP_WIDTH, iHeight);
  pGroup->SetCaption(pszCaption);
  return pGroup;
}

// A captioned edit on one row of a group.
TEdit* pAddRow(TWinControl* pFrame, TGroupBox* pGroup, const String& strName, const char* pszCaption, int iTop,
               TLabel*& pLabel) {
  // The label stands 3 pixels below the row's top to line up with the text in the edit, and at 150
  // - 8 - 4 = 138 wide it ends 4 pixels before it. It goes back through pLabel because the click
  // handlers later disable labels or change their captions.
  pLabel = pAdd<TLabel>(pFrame, pGroup, strName + "Label", LABEL_LEFT, iTop + 3, EDIT_LEFT - LABEL_LEFT - 4, 13);
  pLabel->SetCaption(pszCaption);
  return pAdd<TEdit>(pFrame, pGroup, strName + "Edit", EDIT_LEFT, iTop, EDIT_WIDTH, 21);
}

TCheckBox* pAddCheck(TWinControl* pFrame, TGroupBox* pGroup, const String& strName, const char* pszCaption,
                     int iLeft, int iTop, int iWidth) {
  auto* pCheck = pAdd<TCheckBox>(pFrame, pGroup, strName, iLeft, iTop, iWidth, 17);
  pCheck->SetCaption(pszCaption);
  return pCheck;
}

// The first failing read or check of a Use shows its box and ends it.
bool bFail(const String& strMessage) {
  // The result is false in every case, so a check can end with "return bFail(...)" or chain it as
  // "condition || bFail(...)".
  NorvaBase::vShowErrorMessage(strMessage);
  return false;
}

// A value the ports can hold: a number that converts and is finite.
bool bReadFloat(const TEdit* pEdit, const String& strMessage, double& dValue) {
  try {
    // A text that is no number throws, while an infinity or NaN that gets through the conversion
    // is caught by the finite test below; both show the same message. After a false result dValue
    // may already have been overwritten, so the caller has to drop it.
    dValue = NorvaBase::dTextToFloat(pEdit->Text());
  } catch (const EConvertError&) {
    return bFail(strMessage);
  }
  return std::isfinite(dValue) || bFail(strMessage);
}

// A count per unit from which the converted value of any count stays finite.
bool bReadUnitCount(const TEdit* pEdit, const String& strMessage, double& dValue) {
  // The test multiplies by the largest 32-bit count, 4294967295. A count per unit of 1e300 would
  // give about 4.3e309, beyond what a double holds, and is refused; 1e298 gives about 4.3e307 and
  // passes. When bReadFloat has failed, && skips the second test, so the operator sees one box and
  // not two.
  return bReadFloat(pEdit, strMessage, dValue) &&
         (std::isfinite(dValue * std::numeric_limits<std::uint32_t>::max()) || bFail(strMessage));
}

bool bReadInitialValue(const TEdit* pEdit, const String& strMessage, std::uint32_t& u32Value) {
  // Starting at -1 lets a text that does not convert fall into the same refusal as a negative
  // number. The value passes through a signed 32-bit integer, so the highest start value that can
  // be entered is 2147483647.
  std::int32_t i32Value = -1;
  try {
    i32Value = StrToInt(pEdit->Text());
  } catch (const EConvertError&) {
  }
  // A count starts at 0 or above.
  if (i32Value < 0) return bFail(strMessage);
  u32Value = static_cast<std::uint32_t>(i32Value);
  return true;
}

// 1 to 5 characters that the tree files store unchanged.
bool bCheckUnit(const TEdit* pEdit, const String& strLengthMessage, const String& strGroup) {
  const String strUnit = pEdit->Text();
  if (strUnit.empty() || strUnit.size() > UNIT_LENGTH) return bFail(strLengthMessage);
  // The text is compared with what the XML writer would make of it; a difference means the unit
  // would come back changed from a saved file, so it is refused here instead of being altered on
  // saving.
  if (strWritableXMLText(strUnit, xtrValue) != strUnit) {
    return bFail("Invalid Unit in " + strGroup + "! A unit cannot hold line breaks, '<' or '>'.");
  }
  return true;
}

// Every count, up to the largest the device may report, converts to a
// finite value over this span.
bool bSpanConverts(double dMin, double dMax) {
  // The largest count gives the largest product, so testing that one covers the smaller counts.
  // The limits above cap values only at the top, so a minimum of -1e300 gets as far as this test
  // and is stopped by it.
  return std::isfinite((dMax - dMin) * std::numeric_limits<std::uint32_t>::max() + dMin);
}

// The start differs between the callers: "Invalid Unit in " with "Counter Input 1" gives "Invalid
// Unit in Counter Input 1! Unit Value must be ...".
String strUnitLengthMessage(const char* pszStart, const String& strGroup) {
  return pszStart + strGroup + "! Unit Value must be 1 - 5 characters in length.";
}

}  // namespace

// The analog and counter groups lie over each other, AO1 and CO1 both at left 4 and top 4.
// vUpdateLayout has to run with a module bound to show one set and hide the other.
TUnitConversionFrame::TUnitConversionFrame(TComponent* AOwner) : TFrame(AOwner) {
  SetBounds(0, 0, 624, 298);
  vBuildAnalogOutputGroup(AO1, "AO1", "Analog Output 1", 4, 4, OUTPUT_GROUP_HEIGHT);
  vBuildAnalogOutputGroup(AO2, "AO2", "Analog Output 2", 276, 4, OUTPUT_GROUP_HEIGHT);
  vBuildAnalogInputGroup(AI1, "AI1", "Analog Input 1", 5, 118);
  vBuildAnalogInputGroup(AI2, "AI2", "Analog Input 2", 277, 116);
  vBuildCounterOutputGroup(CO1, "CO1", "Counter Output 1", 4);
  vBuildCounterOutputGroup(CO2, "CO2", "Counter Output 2", 276);
  vBuildCounterInputGroup(CI1, "CI1", "Counter Input 1", 4, 116, "Ticks per Unit");
  vBuildCounterInputGroup(CI2, "CI2", "Counter Input 2", 278, 118, "Counts in one unit");
  UseButton = pAdd<TButton>(this, this, "UseButton", 547, 239, 75, 25);
  UseButton->SetCaption("Use");
  // Nothing has been edited yet; the first change of a control enables it.
  UseButton->SetEnabled(false);
  UseButton->OnClick = [this](TObject* Sender) { UseButtonClick(Sender); };
  CloseButton = pAdd<TButton>(this, this, "CloseButton", 547, 267, 75, 25);
  CloseButton->SetCaption("Close");
}

// Also builds the first three rows of an input group, which derives from the output group. That is
// why the height is a parameter and not the output height itself.
void TUnitConversionFrame::vBuildAnalogOutputGroup(TAnalogOutputGroup& group, const char* pszId,
                                                   const char* pszCaption, int iLeft, int iTop, int iHeight) {
  const String strId = pszId;
  group.GroupBox = pAddGroup(this, strId + "GroupBox", pszCaption, iLeft, iTop, iHeight);
  group.UnitEdit = pAddRow(this, group.GroupBox, strId + "Unit", "Unit", iRow(0), group.UnitLabel);
  group.UnitEdit->SetMaxLength(UNIT_LENGTH);
  group.MinEdit = pAddRow(this, group.GroupBox, strId + "Min", "Min Value [4 mA]", iRow(1), group.MinLabel);
  group.MaxEdit = pAddRow(this, group.GroupBox, strId + "Max", "Max Value [20 mA]", iRow(2), group.MaxLabel);
  for (TEdit* pEdit : {group.UnitEdit, group.MinEdit, group.MaxEdit}) {
    pEdit->OnChange = [this](TObject* Sender) { EditChanged(Sender); };
  }
}

// Rows 0 to 2 come from the output builder, called with the taller box; the alarm rows, the checks
// and the bar are added below them in the same group box.
void TUnitConversionFrame::vBuildAnalogInputGroup(TAnalogInputGroup& group, const char* pszId,
                                                  const char* pszCaption, int iLeft, int iTop) {
  vBuildAnalogOutputGroup(group, pszId, pszCaption, iLeft, iTop, INPUT_GROUP_HEIGHT);
  const String strId = pszId;
  group.LowAlarmEdit =
      pAddRow(this, group.GroupBox, strId + "LowAlarm", "Low Alarm Value", iRow(3), group.LowAlarmLabel);
  group.HighAlarmEdit =
      pAddRow(this, group.GroupBox, strId + "HighAlarm", "High Alarm Value", iRow(4), group.HighAlarmLabel);
  for (TEdit* pEdit : {group.LowAlarmEdit, group.HighAlarmEdit}) {
    pEdit->OnChange = [this](TObject* Sender) { EditChanged(Sender); };
  }
  const int iChecks = iRow(5) + 2;
  group.ADCheck =
      pAddCheck(this, group.GroupBox, strId + "ADCheck", "Analog To Digital Conversion", LABEL_LEFT, iChecks, 190);
  // The handler keeps a reference to the group. That holds because the groups are members of this
  // frame; a local or temporary group passed to this builder would leave the handler with a
  // dangling reference.
  group.ADCheck->OnClick = [this, &group](TObject*) { ADCheckClick(group); };
  group.ADInvertedCheck = pAddCheck(this, group.GroupBox, strId + "ADInvertedCheck", "Inverted", 198, iChecks, 66);
  // Usable only while A/D conversion is ticked; ADCheckClick switches it.
  group.ADInvertedCheck->SetEnabled(false);
  group.ADInvertedCheck->OnClick = [this, &group](TObject*) { ADInvertedCheckClick(group); };
  group.ValueBar = pAdd<TValueBar>(this, group.GroupBox, strId + "ValueBar", LABEL_LEFT, iChecks + 20, 249, 20);
  // A range of 0 to 100 makes the bar's points percentages of the port's span, which is how
  // vUpdateAlarmBar computes them.
  group.ValueBar->vSetMin(0);
  group.ValueBar->vSetMax(100);
  // The bar holds no value: it shows where the alarm zones lie.
  group.ValueBar->vSetShowDesignBar(true);
}

void TUnitConversionFrame::vBuildCounterOutputGroup(TCounterOutputGroup& group, const char* pszId,
                                                    const char* pszCaption, int iLeft) {
  const String strId = pszId;
  group.GroupBox = pAddGroup(this, strId + "GroupBox", pszCaption, iLeft, 4, OUTPUT_GROUP_HEIGHT);
  group.UnitEdit = pAddRow(this, group.GroupBox, strId + "Unit", "Unit", iRow(0), group.UnitLabel);
  group.UnitEdit->SetMaxLength(UNIT_LENGTH);
  // Ticks per unit of an output is kept in the port but not offered.
  group.UnitCountEdit =
      pAddRow(this, group.GroupBox, strId + "UnitCount", "Ticks per Unit", iRow(1), group.UnitCountLabel);
  // The hidden edit is still filled from the port and still read by bCheckCounters, so its text
  // has to stay a valid number. Its row is free for the Auto Mode box, which is placed there.
  group.UnitCountLabel->SetVisible(false);
  group.UnitCountEdit->SetVisible(false);
  for (TEdit* pEdit : {group.UnitEdit, group.UnitCountEdit}) {
    pEdit->OnChange = [this](TObject* Sender) { EditChanged(Sender); };
  }
  group.AutoModeCheck = pAddCheck(this, group.GroupBox, strId + "AutoModeCheck", "Auto Mode", LABEL_LEFT,
                                  iRow(1) + 2, 120);
  group.AutoModeCheck->OnClick = [this, &group](TObject*) { AutoModeCheckClick(group); };
}

// The caption of the count row is a parameter because the two counter inputs word it differently.
void TUnitConversionFrame::vBuildCounterInputGroup(TCounterInputGroup& group, const char* pszId,
                                                   const char* pszCaption, int iLeft, int iTop,
                                                   const char* pszCountCaption) {
  const String strId = pszId;
  group.GroupBox = pAddGroup(this, strId + "GroupBox", pszCaption, iLeft, iTop, 112);
  group.UnitEdit = pAddRow(this, group.GroupBox, strId + "Unit", "Unit", iRow(0), group.UnitLabel);
  group.UnitEdit->SetMaxLength(UNIT_LENGTH);
  group.UnitCountEdit =
      pAddRow(this, group.GroupBox, strId + "UnitCount", pszCountCaption, iRow(1), group.UnitCountLabel);
  group.InitialValueEdit =
      pAddRow(this, group.GroupBox, strId + "InitialValue", "Initial Value", iRow(2), group.InitialValueLabel);
  for (TEdit* pEdit : {group.UnitEdit, group.UnitCountEdit, group.InitialValueEdit}) {
    pEdit->OnChange = [this](TObject* Sender) { EditChanged(Sender); };
  }
  group.AdditiveCountCheck = pAddCheck(this, group.GroupBox, strId + "AdditiveCountCheck", "Additive Count",
                                       LABEL_LEFT, iRow(3) + 2, 140);
  // Ticking this box just enables Use; its state is read when Use stores the counters.
  group.AdditiveCountCheck->OnClick = [this](TObject* Sender) { EditChanged(Sender); };
}

// Gives null while no module is bound. The loading and storing code uses the result without a
// test, so its callers check m_pModule first.
TVexonPort* TUnitConversionFrame::pPort(const char* pszId) const {
  return m_pModule != nullptr ? m_pModule->pGetPort(pszId) : nullptr;
}

// With null, vUpdate returns at once and the edits keep their last texts. The layout is not
// touched here: after a change of module or device type vUpdateLayout has to be called as well.
void TUnitConversionFrame::vSetSlave(TSlaveFrame* pModule) {
  m_pModule = pModule;
  vUpdate();
}

void TUnitConversionFrame::vUpdate() {
  if (m_pModule == nullptr) return;
  vLoadFromPorts();
  vUpdateAlarmBar("AI1", AI1);
  vUpdateAlarmBar("AI2", AI2);
}

// No module counts as type 0, which hides the groups and Use. Types 1 and 2 show the four analog
// groups, type 4 the four counter groups, and type 5 the first counter input alone in a smaller
// frame.
void TUnitConversionFrame::vUpdateLayout() {
  const std::uint8_t u8Type = m_pModule != nullptr ? m_pModule->u8GetDeviceType() : 0;
  const bool bAnalog = u8Type == 1 || u8Type == 2;
  const bool bCounters = u8Type == 4;
  // A module without analog or counter ports shows no groups and no Use,
  // but keeps Close, so its tab is not a dead end.
  UseButton->SetVisible(bAnalog || bCounters || u8Type == 5);
  for (TGroupBox* pGroup : {AO1.GroupBox, AO2.GroupBox, AI1.GroupBox, AI2.GroupBox}) pGroup->SetVisible(bAnalog);
  for (TGroupBox* pGroup : {CO1.GroupBox, CO2.GroupBox, CI2.GroupBox}) pGroup->SetVisible(bCounters);
  CI1.GroupBox->SetVisible(bCounters || u8Type == 5);
  const bool bSmall = u8Type == 5;
  // For type 5 the frame shrinks to 124, and the one group moves up to 6, where its height of 112
  // ends at 118. Both buttons move left to 277, beside the group. The frame keeps its own
  // position, as its host may have placed it.
  SetBounds(Left(), Top(), 624, bSmall ? 124 : 298);
  UseButton->SetBounds(bSmall ? 277 : 547, bSmall ? 59 : 239, UseButton->Width(), UseButton->Height());
  CloseButton->SetBounds(bSmall ? 277 : 547, bSmall ? 89 : 267, CloseButton->Width(), CloseButton->Height());
  CI1.GroupBox->SetBounds(CI1.GroupBox->Left(), bSmall ? 6 : 116, CI1.GroupBox->Width(),
                          CI1.GroupBox->Height());
}

// Fills the hidden groups too, without asking for the device type, so a bound module has to offer
// all eight port ids, whatever its type. A missing one would be a null dereference here.
void TUnitConversionFrame::vLoadFromPorts() {
  // Takes the output group type, so it serves the input groups as well through their base struct.
  const auto loadAnalog = [this](TAnalogOutputGroup& group, const char* pszId) {
    const TVexonPort* pAnalog = pPort(pszId);
    group.MinEdit->SetText(FloatToStr(pAnalog->dGetMinValue()));
    group.MaxEdit->SetText(FloatToStr(pAnalog->dGetMaxValue()));
  };
  loadAnalog(AO1, "AO1");
  loadAnalog(AO2, "AO2");
  for (auto [pGroup, pszId] : {std::pair{&AI1, "AI1"}, std::pair{&AI2, "AI2"}}) {
    loadAnalog(*pGroup, pszId);
    pGroup->LowAlarmEdit->SetText(FloatToStr(pPort(pszId)->dGetLowAlarmValue()));
    pGroup->HighAlarmEdit->SetText(FloatToStr(pPort(pszId)->dGetHighAlarmValue()));
  }
  AO1.UnitEdit->SetText(pPort("AO1")->strGetUnit());
  AO2.UnitEdit->SetText(pPort("AO2")->strGetUnit());
  AI1.UnitEdit->SetText(pPort("AI1")->strGetUnit());
  AI2.UnitEdit->SetText(pPort("AI2")->strGetUnit());
  for (auto [pGroup, pszId] : {std::pair{&AI1, "AI1"}, std::pair{&AI2, "AI2"}}) {
    pGroup->ADCheck->SetChecked(pPort(pszId)->bGetAdActive());
    pGroup->ADInvertedCheck->SetChecked(pPort(pszId)->bGetAdInverted());
  }
  // Called directly so that the enabled states and the alarm captions match the port even where
  // SetChecked changed nothing. It also leaves Use enabled after a load.
  ADCheckClick(AI1);
  ADCheckClick(AI2);
  CO1.UnitEdit->SetText(pPort("CO1")->strGetUnit());
  CO2.UnitEdit->SetText(pPort("CO2")->strGetUnit());
  CI1.UnitEdit->SetText(pPort("CI1")->strGetUnit());
  CI2.UnitEdit->SetText(pPort("CI2")->strGetUnit());
  CI1.InitialValueEdit->SetText(NorvaBase::strIntToText(pPort("CI1")->u32GetInitialValue()));
  CI2.InitialValueEdit->SetText(NorvaBase::strIntToText(pPort("CI2")->u32GetInitialValue()));
  const auto countText = [this](const char* pszId) {
    return NorvaBase::strFloatToText(pPort(pszId)->dGetUnitCountValue(), 2);
  };
  CO1.UnitCountEdit->SetText(countText("CO1"));
  CO2.UnitCountEdit->SetText(countText("CO2"));
  CI1.UnitCountEdit->SetText(countText("CI1"));
  CI2.UnitCountEdit->SetText(countText("CI2"));
  CI1.AdditiveCountCheck->SetChecked(pPort("CI1")->u8AdditiveCount != 0);
  CI2.AdditiveCountCheck->SetChecked(pPort("CI2")->u8AdditiveCount != 0);
  CO1.AutoModeCheck->SetChecked(pPort("CO1")->bGetAutoMode());
  CO2.AutoModeCheck->SetChecked(pPort("CO2")->bGetAutoMode());
}

// Works from the values stored in the port, not from the texts in the edits, so the bar shows the
// limits in force until Use has stored new ones. With limits 0 to 200 and alarms at 50 and 150,
// the scale is 100 / 200 = 0.5 and the points become 25 and 75.
void TUnitConversionFrame::vUpdateAlarmBar(const char* pszId, TAnalogInputGroup& group) {
  const TVexonPort* pAnalog = pPort(pszId);
  if (pAnalog == nullptr) {
    NorvaBase::vShowErrorMessage("SYSTEM ERROR: 'Trying to paint NULL port'!");
    return;
  }
  TValueBar* pBar = group.ValueBar;
  const double dSpan = pAnalog->dGetMaxValue() - pAnalog->dGetMinValue();
  // Limits that leave no span (a workspace or a peer may carry them) mark
  // the whole bar instead of dividing by zero.
  std::int32_t i32Low = 0;
  std::int32_t i32High = 100;
  if (dSpan > 0 && std::isfinite(dSpan)) {
    const double dScale = 100.0 / dSpan;
    const auto point = [&](double dValue) {
      const double dPoint = std::trunc((dValue - pAnalog->dGetMinValue()) * dScale);
      // Clamped while still a double, because converting one that does not fit into 32 bits is
      // undefined in C++. An alarm outside the span ends up at -1 or 101, just beyond the bar's
      // range; a fraction is cut off, so 75.45 gives 75.
      return static_cast<std::int32_t>(std::clamp(dPoint, -1.0, 101.0));
    };
    i32Low = point(pAnalog->dGetLowAlarmValue());
    i32High = point(pAnalog->dGetHighAlarmValue());
  }
  // The bar keeps low below high: clear the low point before moving high.
  pBar->vSetLowPoint(0);
  pBar->vSetHighPoint(i32High);
  pBar->vSetLowPoint(i32Low);
  pBar->Repaint();
}

void TUnitConversionFrame::EditChanged(TObject*) { UseButton->SetEnabled(true); }

// With conversion on, the unit cannot be edited and the two alarm limits are named as low and high
// points. The values stay in the same edits, and Use goes on checking and storing all of them, the
// unit included.
void TUnitConversionFrame::ADCheckClick(TAnalogInputGroup& group) {
  UseButton->SetEnabled(true);
  const bool bChecked = group.ADCheck->Checked();
  group.UnitLabel->SetEnabled(!bChecked);
  group.UnitEdit->SetEnabled(!bChecked);
  group.ADInvertedCheck->SetEnabled(bChecked);
  // Unticking the conversion drops the inversion too, so that the two are not stored as inverted
  // without conversion.
  if (!bChecked) group.ADInvertedCheck->SetChecked(false);
  group.LowAlarmLabel->SetCaption(bChecked ? "Low Point Value" : "Low Alarm Value");
  group.HighAlarmLabel->SetCaption(bChecked ? "High Point Value" : "High Alarm Value");
}

// The group does not carry its port id, so the id is found by comparing addresses: a group other
// than AI1 is taken to be AI2. The port takes the mark immediately, without waiting for Use;
// bCheckAnalogPorts stores it once more.
void TUnitConversionFrame::ADInvertedCheckClick(TAnalogInputGroup& group) {
  TVexonPort* pAnalog = pPort(&group == &AI1 ? "AI1" : "AI2");
  if (pAnalog != nullptr) pAnalog->vSetAdInverted(group.ADInvertedCheck->Checked());
  UseButton->SetEnabled(true);
}

// Auto mode fixes the unit to Hz with a count of 1 and locks both. Unticking unlocks them but
// leaves these two values in the edits, as the earlier texts are not kept.
void TUnitConversionFrame::AutoModeCheckClick(TCounterOutputGroup& group) {
  const bool bChecked = group.AutoModeCheck->Checked();
  if (bChecked) {
    group.UnitEdit->SetText("Hz");
    group.UnitCountEdit->SetText(NorvaBase::strFloatToText(1.0, 2));
  }
  // The element type is spelled out because the list mixes labels and edits; from two different
  // pointer types the compiler could not deduce one.
  for (TControl* pControl :
       std::initializer_list<TControl*>{group.UnitLabel, group.UnitEdit, group.UnitCountLabel, group.UnitCountEdit}) {
    pControl->SetEnabled(!bChecked);
  }
  UseButton->SetEnabled(true);
}

void TUnitConversionFrame::UseButtonClick(TObject*) {
  if (m_pModule == nullptr) return;
  const std::uint8_t u8Type = m_pModule->u8GetDeviceType();
  const bool bAnalog = u8Type == 1 || u8Type == 2;
  // A failed check leaves Use enabled, so the operator can correct the text and press it again.
  // Types other than 1 and 2 go to the counter check, type 5 among them.
  if (!(bAnalog ? bCheckAnalogPorts() : bCheckCounters())) return;
  UseButton->SetEnabled(false);
  // The bars are drawn from the ports, so they have to be redrawn after the new limits were
  // stored. The counter groups have no bar.
  if (bAnalog) {
    vUpdateAlarmBar("AI1", AI1);
    vUpdateAlarmBar("AI2", AI2);
  }
}

// Reads the numbers, then checks the units, then stores. The values wait in locals, so a bad text
// in the last edit leaves the ports as they were. For type 5 the hidden edits are checked as well
// and pass on the texts loaded from their ports.
bool TUnitConversionFrame::bCheckCounters() {
  double dCo1Count = 0, dCo2Count = 0, dCi1Count = 0, dCi2Count = 0;
  std::uint32_t u32Ci1Initial = 0, u32Ci2Initial = 0;
  if (!bReadUnitCount(CO1.UnitCountEdit, "Invalid Min Value in Counter Output 1", dCo1Count) ||
      !bReadUnitCount(CO2.UnitCountEdit, "Invalid Min Value in Counter Output 2", dCo2Count) ||
      !bReadUnitCount(CI1.UnitCountEdit, "Invalid Unit Value in Counter Input 1", dCi1Count) ||
      !bReadInitialValue(CI1.InitialValueEdit, "Invalid Initial Value in Counter Input 1", u32Ci1Initial) ||
      !bReadUnitCount(CI2.UnitCountEdit, "Invalid Unit Value in Counter Input 2", dCi2Count) ||
      !bReadInitialValue(CI2.InitialValueEdit, "Invalid Initial Value in Counter Input 2", u32Ci2Initial)) {
    return false;
  }
  if (!bCheckUnit(CO1.UnitEdit, strUnitLengthMessage("Invalid Value in ", "Counter Output 1"), "Counter Output 1") ||
      !bCheckUnit(CO2.UnitEdit, strUnitLengthMessage("Invalid Unit in ", "Counter Output 2"), "Counter Output 2") ||
      !bCheckUnit(CI1.UnitEdit, strUnitLengthMessage("Invalid Unit in ", "Counter Input 1"), "Counter Input 1") ||
      !bCheckUnit(CI2.UnitEdit, strUnitLengthMessage("Invalid Unit in ", "Counter Input 2"), "Counter Input 2")) {
    return false;
  }
  // No check follows from here on, so the four ports are written together.
  pPort("CO1")->vSetUnitCountValue(dCo1Count);
  pPort("CO2")->vSetUnitCountValue(dCo2Count);
  pPort("CI1")->vSetUnitCountValue(dCi1Count);
  pPort("CI2")->vSetUnitCountValue(dCi2Count);
  pPort("CO1")->vSetUnit(CO1.UnitEdit->Text());
  pPort("CO2")->vSetUnit(CO2.UnitEdit->Text());
  pPort("CI1")->vSetUnit(CI1.UnitEdit->Text());
  pPort("CI2")->vSetUnit(CI2.UnitEdit->Text());
  pPort("CO1")->vSetAutoMode(CO1.AutoModeCheck->Checked());
  pPort("CO2")->vSetAutoMode(CO2.AutoModeCheck->Checked());
  pPort("CI1")->u8AdditiveCount = CI1.AdditiveCountCheck->Checked() ? 1 : 0;
  pPort("CI2")->u8AdditiveCount = CI2.AdditiveCountCheck->Checked() ? 1 : 0;
  pPort("CI1")->vSetInitialValue(u32Ci1Initial);
  pPort("CI2")->vSetInitialValue(u32Ci2Initial);
  return true;
}

// Checks the outputs' numbers, then the inputs' numbers, then the units, and stores last. For an
// input the values have to satisfy min <= low alarm < high alarm <= max: with 0 to 100, alarms at
// 0 and 100 pass, while two alarms at 50 are refused.
bool TUnitConversionFrame::bCheckAnalogPorts() {
  struct TLimits {
    double dMin = 0, dMax = 0, dLow = 0, dHigh = 0;
  };
  TLimits ao1, ao2, ai1, ai2;
  if (!bReadFloat(AO1.MinEdit, "Invalid Min Value in Analog Output 1", ao1.dMin) ||
      !bReadFloat(AO1.MaxEdit, "Invalid Max Value in Analog Output 1", ao1.dMax) ||
      !bReadFloat(AO2.MinEdit, "Invalid Min Value in Analog Output 2", ao2.dMin) ||
      !bReadFloat(AO2.MaxEdit, "Invalid Max Value in Analog Output 2", ao2.dMax)) {
    return false;
  }
  // The limits hold at the top only; a negative minimum such as -50 with a maximum of 50 is
  // accepted.
  if (ao1.dMin > MIN_LIMIT) return bFail("Min Value cannot be more than 99998 in Analog Output 1");
  if (ao1.dMax > MAX_LIMIT) return bFail("Max Value cannot be more than 99999 in Analog Output 1");
  if (ao2.dMin > MIN_LIMIT) return bFail("Min Value cannot be more than 99998 in Analog Output 2");
  if (ao2.dMax > MAX_LIMIT) return bFail("Max Value cannot be more than 99999 in Analog Output 2");
  if (ao1.dMax <= ao1.dMin) return bFail("Max Value cannot be same or less than Min Value in Analog Output 1");
  if (ao2.dMax <= ao2.dMin) return bFail("Max Value cannot be same or less than Min Value in Analog Output 2");
  // A span from which not every count converts to a finite value.
  if (!bSpanConverts(ao1.dMin, ao1.dMax)) return bFail("Invalid Min Value in Analog Output 1");
  if (!bSpanConverts(ao2.dMin, ao2.dMax)) return bFail("Invalid Min Value in Analog Output 2");

  if (!bReadFloat(AI1.MinEdit, "Invalid Min Value in Analog Input 1", ai1.dMin) ||
      !bReadFloat(AI1.MaxEdit, "Invalid Max Value in Analog Input 1", ai1.dMax) ||
      !bReadFloat(AI1.LowAlarmEdit, "Invalid Low Alarm Value in Analog Input 1", ai1.dLow) ||
      !bReadFloat(AI1.HighAlarmEdit, "Invalid High Alarm Value in Analog Input 1", ai1.dHigh) ||
      !bReadFloat(AI2.MinEdit, "Invalid Min Value in Analog Input 2", ai2.dMin) ||
      !bReadFloat(AI2.MaxEdit, "Invalid Max Value in Analog Input 2", ai2.dMax) ||
      !bReadFloat(AI2.LowAlarmEdit, "Invalid Low Alarm Value in Analog Intput 2", ai2.dLow) ||
      !bReadFloat(AI2.HighAlarmEdit, "Invalid High Alarm Value in Analog Input 2", ai2.dHigh)) {
    return false;
  }
  if (ai1.dMin > MIN_LIMIT) return bFail("Min Value cannot be more than 99998 in Analog Input 1");
  if (ai1.dMax > MAX_LIMIT) return bFail("Max Value cannot be more than 99999 in Analog Input 1");
  if (ai2.dMin > MIN_LIMIT) return bFail("Min Value cannot be more than 99998 in Analog Input 2");
  if (ai2.dMax > MAX_LIMIT) return bFail("Value cannot be more than 99999 in Analog Input 2");
  if (ai1.dMax <= ai1.dMin) return bFail("Max Value cannot be same or less than Min Value in Analog Input 1");
  if (ai2.dMax <= ai2.dMin) return bFail("Max Value cannot be same or less than Min Value in Analog Input 2");
  if (!bSpanConverts(ai1.dMin, ai1.dMax)) return bFail("Invalid Min Value in Analog Input 1");
  if (!bSpanConverts(ai2.dMin, ai2.dMax)) return bFail("Invalid Min Value in Analog Input 2");
  if (ai1.dLow > MIN_LIMIT) return bFail("Low Alarm Value cannot be more than 99998 in Analog Input 1");
  if (ai2.dLow > MIN_LIMIT) return bFail("Low Alarm Value cannot be more than 99998 in Analog Input 2");
  if (ai1.dHigh > MAX_LIMIT) return bFail("High Alarm Value cannot be more than 99999 in Analog Input 1");
  if (ai2.dHigh > MAX_LIMIT) return bFail("High Alarm Value cannot be more than 99999 in Analog Input 2");
  // Equality passes: an alarm may lie exactly on the end of the range, here and in the test
  // against the maximum.
  if (ai1.dLow < ai1.dMin) return bFail("Low Alarm Value cannot be less than Min Value in Analog Input 1");
  if (ai2.dLow < ai2.dMin) return bFail("Low Alarm Value cannot be less than Min Value in Analog Input 2");
  if (ai1.dHigh > ai1.dMax) return bFail("High Alarm Value cannot be more than Max Value in Analog Input 1");
  if (ai2.dHigh > ai2.dMax) return bFail("High Alarm Value cannot be more than Max Value in Analog Input 2");
  if (ai1.dHigh <= ai1.dLow) {
    return bFail("High Alarm Value cannot be same or less than Low Alarm Value in Analog Input 1");
  }
  if (ai2.dHigh <= ai2.dLow) {
    return bFail("High Alarm Value cannot be same or less than Low Alarm Value in Analog Input 2");
  }
  if (!bCheckUnit(AO1.UnitEdit, strUnitLengthMessage("Invalid Unit Value in ", "Analog Output 1"),
                  "Analog Output 1") ||
      !bCheckUnit(AO2.UnitEdit, strUnitLengthMessage("Invalid Unit in ", "Analog Output 2"), "Analog Output 2") ||
      !bCheckUnit(AI1.UnitEdit, strUnitLengthMessage("Invalid Unit in ", "Analog Input 1"), "Analog Input 1") ||
      !bCheckUnit(AI2.UnitEdit, strUnitLengthMessage("Invalid Unit in ", "Analog Input 2"), "Analog Input 2")) {
    return false;
  }

  // Every edit has passed by now. The bindings take copies of the limits, which is enough for
  // reading them.
  for (auto [pszId, limits] : {std::pair{"AO1", ao1}, std::pair{"AO2", ao2}}) {
    pPort(pszId)->vSetMinValue(limits.dMin);
    pPort(pszId)->vSetMaxValue(limits.dMax);
  }
  for (auto [pszId, limits] : {std::pair{"AI1", ai1}, std::pair{"AI2", ai2}}) {
    TVexonPort* pAnalog = pPort(pszId);
    pAnalog->vSetMinValue(limits.dMin);
    pAnalog->vSetMaxValue(limits.dMax);
    pAnalog->vSetLowAlarmValue(limits.dLow);
    pAnalog->vSetHighAlarmValue(limits.dHigh);
  }
  pPort("AO1")->vSetUnit(AO1.UnitEdit->Text());
  pPort("AO2")->vSetUnit(AO2.UnitEdit->Text());
  pPort("AI1")->vSetUnit(AI1.UnitEdit->Text());
  pPort("AI2")->vSetUnit(AI2.UnitEdit->Text());
  // A/D conversion is set apart from the other values because a routed input refuses the change.
  // The operator then gets a message and the box returns to the port's state, but the limits and
  // units stored above stay and the run still counts as successful.
  for (auto [pGroup, pszId] : {std::pair{&AI1, "AI1"}, std::pair{&AI2, "AI2"}}) {
    TVexonPort* pAnalog = pPort(pszId);
    const bool bChecked = pGroup->ADCheck->Checked();
    // An unchanged state is passed over, so a routed input gives no message when its conversion
    // was left alone.
    if (bChecked == pAnalog->bGetAdActive()) continue;
    if (pAnalog->bGetRouted()) {
      NorvaBase::vShowErrorMessage(String(pszId) + " is currently routed and therefore AD-conversion cannot be changed.");
      pGroup->ADCheck->SetChecked(pAnalog->bGetAdActive());
    } else {
      pAnalog->vSetAdActive(bChecked);
    }
  }
  pPort("AI1")->vSetAdInverted(AI1.ADInvertedCheck->Checked());
  pPort("AI2")->vSetAdInverted(AI2.ADInvertedCheck->Checked());
  return true;
}
