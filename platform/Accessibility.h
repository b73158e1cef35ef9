// What assistive technology (screen readers) learns about a control: its
// role, name, value and whether it is checked, as the window system's
// accessibility interface reports them. Native controls report their
// captions, texts and check states themselves; painted controls report what
// their owner tells them here, kept in step with their state. GUI thread only.
#pragma once

#include "platform/Controls.h"

enum TAccessibleRole { arClient, arStaticText, arIndicator, arProgressBar, arGraphic, arTable };

// What a painted control reports: its role, the name it is known by, its
// value as text and a longer description ("" for none).
void vSetAccessibleRole(TControl* pControl, TAccessibleRole role);
void vSetAccessibleText(TControl* pControl, const String& name, const String& value,
                        const String& description = String());
// Makes a painted control report itself checkable, checked or not.
void vSetAccessibleChecked(TControl* pControl, bool checked);

// The control's accessible name, value and description; "" when the control
// has no widget or the accessibility interface gives none.
String strAccessibleName(const TControl* pControl);
String strAccessibleValue(const TControl* pControl);
String strAccessibleDescription(const TControl* pControl);
// Whether the control reports itself checkable and checked.
bool bAccessibleChecked(const TControl* pControl);
