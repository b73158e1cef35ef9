// Platform-internal: the Qt side of the controls and the text conversion
// between the system's 8-bit texts and Qt. Only platform/*.cpp include this.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/Controls.h"
#include "platform/SysUtils.h"

// The system's texts are 8-bit; Latin-1 maps every byte to one character and
// back, so a text survives a trip through a widget unchanged.
inline QString qsFromString(const String& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
inline String strFromQString(const QString& text) { return text.toLatin1().toStdString(); }

// A left press and release at the widget's point, as the mouse gives them
// (InputSimulation.cpp); the widget may be gone after the press.
void vSendLeftClick(QWidget* pWidget, const QPointF& point);

// What Tab (bNext) or Shift+Tab takes after pFrom in the form whose client
// area is pClient: each panel's controls before the next panel's, as they
// show (Forms.cpp); from a widget not in the form, the first or the last;
// null when the form has none.
QWidget* pNextTabStop(QWidget* pClient, const QWidget* pFrom, bool bNext);

// Holds the widget of one control. The control deletes it; a widget that Qt
// has already deleted (with a parent) is not deleted twice.
struct TControlHost {
  explicit TControlHost(QWidget* widget) : pWidget(widget) {}
  ~TControlHost() { delete pWidget.data(); }
  TControlHost(const TControlHost&) = delete;
  TControlHost& operator=(const TControlHost&) = delete;

  QPointer<QWidget> pWidget;
};

// One hidden widget that holds the widgets of controls without a parent (a
// control made before its Parent is set, or taken off it): a widget with no
// Qt parent would be a window of its own, with a window's data.
QWidget* pParkingWidget();

// The control's widget as the Qt class it was made as; null once Qt deleted it.
template <class TWidget>
TWidget* pWidgetOf(const TControl* pControl) {
  return static_cast<TWidget*>(pControl->pGetHost()->pWidget.data());
}
