// What assistive technology (screen readers) learns about a control: its
// role, name, value and whether it is checked, as the window system's
// accessibility interface reports them. Native controls report their
// captions, texts and check states themselves; painted controls report what
// their owner tells them here, kept in step with their state; that costs a
// field write, and clients hear of changes only while one listens. GUI thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Controls.h"

// arIndicator: a lamp, checked while lit; a label right after it on its
// line names it, as a check box's caption does. arSwitch: such a lamp that
// a click switches (an output): a check box the operator checks.
enum TAccessibleRole { arClient, arStaticText, arIndicator, arSwitch, arProgressBar, arGraphic, arTable };

// What a painted control reports: its role, the name it is known by, its
// value as text and a longer description ("" for none).
void vSetAccessibleRole(TControl* pControl, TAccessibleRole role);
void vSetAccessibleText(TControl* pControl, const String& name, const String& value,
                        const String& description = String());
// The name of a control that shows no caption of its own (a picture, a
// colour button); a caption the control reports comes first.
void vSetAccessibleName(TControl* pControl, const String& name);
// What a reader hears after a control's name (a count beside its button).
void vSetAccessibleDescription(TControl* pControl, const String& description);
// Makes a painted control report itself checkable, checked or not.
void vSetAccessibleChecked(TControl* pControl, bool checked);
// The number a painted control's value stands for and the range in which it
// moves, of which a reader tells the percent.
void vSetAccessibleNumber(TControl* pControl, double dValue, double dMinimum, double dMaximum);
// While bActs() holds, the painted control acts when clicked: it reports
// itself a button whose press action clicks it.
void vSetAccessiblePress(TControl* pControl, std::function<bool()> bActs);

// What a slider reports instead of its position: the value the operator
// reads beside it at each position (a percent, a frequency) in its unit,
// asked for whenever a client reads it. Its range is the values at the
// slider's ends; a client that sets a value moves the slider to the
// position whose value is nearest, as the operator would.
void vSetAccessibleSliderValues(TControl* pControl, std::function<double(int iPosition)> dValueAt,
                                const String& strUnit);

// A part of a painted control that assistive technology reaches as a child
// of its own (an icon of a diagram): its key, its name, where it shows, in
// the control's pixels, its value ("" for none), whether it is selected and
// whether it is the one the control's keys act on, which has the focus
// while the control has it. Its press action clicks its middle, as the
// mouse would. The key is the part's own for as long as it lasts and never
// another's among the control's parts: a reader holds one object for the
// part by it, wherever the part moves in the list, so that a part that goes
// is told gone itself and a new name is told as that part's.
struct TAccessiblePart {
  std::uint64_t u64Key;
  String name;
  TRect rect;
  String value = String();
  bool bSelected = false;
  bool bCurrent = false;
};
// The parts the control shows, asked for whenever a client reads them.
void vSetAccessibleParts(TControl* pControl, std::function<std::vector<TAccessiblePart>()> parts);
// Tells listening clients that another part is current, or none (the
// focus is then on the control).
void vNotifyAccessibleCurrentPart(TControl* pControl);

// Makes a push button one of an exclusive choice among its siblings (the
// slave types to create), with its look unchanged: it reports itself a radio
// button, checked while chosen; the chosen one is the choice's Tab stop and
// the arrow keys choose another, as among radio buttons.
void vSetAccessibleChosen(TControl* pButton, bool bChosen);

// The control's accessible name, value and description; "" when the control
// has no widget or the accessibility interface gives none.
String strAccessibleName(const TControl* pControl);
String strAccessibleValue(const TControl* pControl);
String strAccessibleDescription(const TControl* pControl);
// Whether the control reports itself checkable and checked.
bool bAccessibleChecked(const TControl* pControl);
