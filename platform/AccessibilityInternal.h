// Platform-internal: the accessibility interface of painted widgets, which
// report a role, value and check state that their control sets.
#pragma once

class QWidget;

// Marks a widget as painted by its control; its accessibility interface then
// reports what vSetAccessibleText and its kin store on it.
void vMarkPaintedForAccessibility(QWidget* pWidget);
