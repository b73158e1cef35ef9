// Platform-internal: what the window kit tells assistive technology beyond
// what Qt's own widgets report. Painted widgets keep what their control
// reports in plain fields, read only when a client asks; events go out only
// while a client listens.
#pragma once

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <memory>

#include "platform/Accessibility.h"
#include "platform/QtHost.h"

// The rows and cells of a painted grid, as its control knows them.
class TAccessibleTable {
 public:
  virtual ~TAccessibleTable() = default;
  virtual int iColumnCount() const = 0;
  virtual int iRowCount() const = 0;
  // Rows above this title the columns.
  virtual int iHeaderRows() const = 0;
  virtual QString qsCellText(int iColumn, int iRow) const = 0;
  // What a row shows beyond its texts (a state told by its colour); "" for
  // nothing.
  virtual QString qsRowDescription(int iRow) const = 0;
  virtual bool bCellSelected(int iColumn, int iRow) const = 0;
  // -1 for none.
  virtual int iSelectedRow() const = 0;
  // The current cell, which has the focus while the grid has it.
  virtual int iCurrentRow() const = 0;
  virtual int iCurrentColumn() const = 0;
  // Moves the selection as the keys would; false when refused.
  virtual bool bSelectRow(int iRow) = 0;
  // The cell's rectangle in the widget; empty when scrolled out of view.
  virtual QRect rectCell(int iColumn, int iRow) const = 0;
};

// What a painted control reports.
struct TAccessibleFacts {
  TAccessibleRole role = arClient;
  QString qsName;
  QString qsValue;
  QString qsDescription;
  bool bCheckable = false;
  bool bChecked = false;
  double dNumber = 0;
  double dMinimum = 0;
  double dMaximum = 0;
  std::function<bool()> bActs;
  std::unique_ptr<TAccessibleTable> pTable;
  std::function<std::vector<TAccessiblePart>()> parts;
};

// The widget of a painted control. A QLabel, which it shows nothing of, so
// that a label names the control it labels as Qt's own labels name their
// buddy: Qt then reports that relation for its own fields too.
class TPaintedWidget : public QLabel {
 public:
  TAccessibleFacts accessible;
  // What the press action does while the control acts: a click in its
  // middle, as the mouse gives it, unless the control's keys do otherwise.
  virtual void vPress() { vSendLeftClick(this, QRectF(rect()).center()); }
};

// A kit widget that a click makes act (a panel with a click handler), not
// painted by a control face: assistive technology sees a button with a
// press action while it acts.
class TPressable {
 public:
  virtual ~TPressable() = default;
  virtual bool bActs() const = 0;
  // Acts as the click does.
  virtual void vPress() = 0;
};

// Kit widgets that act when clicked are used without the mouse as buttons
// are: while they act they are Tab stops, Space and Return press them, and
// they show the focus.
bool bIsPressKey(const QKeyEvent* pEvent);
// Ctrl+Tab or Ctrl+Shift+Tab: turns a form's pages, wherever the focus is
// on the form; no control types it.
bool bIsPageTurnKey(const QKeyEvent* pEvent);
// A Tab stop while bTabStop holds, else taking the focus by a click only
// (a widget that takes none, a label, keeps so); called when the widget
// shows and when what it does changes.
void vSetTabStop(QWidget* pWidget, bool bTabStop);
// Frames a widget that has the keyboard focus.
void vDrawFocusFrame(QPainter& painter, const QWidget* pWidget);

// Makes the kit's interfaces known to Qt: painted controls, form windows
// (frames and dialogs) and MDI sub-windows (which hold their form's window).
// Once, from the application object.
void vInstallAccessibility();

// Changes a control reports by itself (its name, description, value, and
// whether it is enabled or checked) are told once they have held for a
// moment, and only if they differ from what was told last: a text that
// changes several times within a slave's poll is told once, a state undone
// within it not at all. Other events (the focus, a window, rows) are told
// at once. Installed by vInstallAccessibility.
void vInstallAccessibleHold();
// Where the kit tells its events: the platform's bridge (nullptr), or a
// test's recorder, which hears what a reader would.
void vSetAccessibleListener(QAccessible::UpdateHandler pListener);

// Marks the widget of a control that groups others (a frame, a panel):
// assistive technology reads it as a grouping, not as a window or frame.
void vSetAccessibleGrouping(QWidget* pWidget);
// Marks the widget of a status bar: assistive technology reads it as one,
// with its fields' texts (a reader's read-status-bar command looks for it).
void vSetAccessibleStatusBar(QWidget* pWidget);

// Names the fields of a shown form that have no name: by the label paired
// with each, else the label before it, else by their group or window (see
// the kit's naming rule). Such a name follows later changes of the label's
// caption; a name given otherwise stays.
void vNameFieldsByPlace(QWidget* pClient);
// Pairs a label with the control it names (beside it, under one parent).
void vSetLabelFor(TPaintedWidget* pLabel, QWidget* pControl);
// Names a control by its label again once what it shows changed: a button
// named by its label reports its caption as its description.
void vFollowCaption(QWidget* pControl);

// Gives a painted grid its rows and cells.
void vSetAccessibleTable(TControl* pControl, std::unique_ptr<TAccessibleTable> pTable);
// Tells listening clients that a grid's columns changed, that rows were
// added at its end or taken from there, or which row is selected now.
void vNotifyAccessibleTableReset(TControl* pControl);
void vNotifyAccessibleRowCount(TControl* pControl, int iOldRows, int iNewRows);
// Before a grid's rows from iFirstRow on go: while they are still there to
// be named, clients are told the cells they hold go.
void vNotifyAccessibleRowsGoing(TControl* pControl, int iFirstRow);
void vNotifyAccessibleSelection(TControl* pControl);
// Tells listening clients of the cells of a grid or list view they read
// whose text changed since: a grid calls it once it has painted what it
// shows now, a list view once it changed a cell.
void vNotifyAccessibleCellTexts(TControl* pControl);
// A painted control that gained the focus tells listening clients which of
// its cells or parts has it, after the focus event Qt sends for the control
// itself.
void vNotifyAccessibleFocusIn(QWidget* pWidget);
// A painted control that reports parts tells listening clients, once it has
// painted, of what changed in the parts they hold (a map icon's state, its
// name, the icon gone) and of parts that came.
void vNotifyAccessibleParts(QWidget* pWidget);
