// The class library's list view, in its report style (rows of texts under
// column headers, one row selected at a time), and the splitter bar.
//
// Every handler is called through the event dispatch (an escaping exception
// shows the error box). OnClick fires for the operator's click on a row,
// after the selection has followed the click;
// selecting from code fires nothing. A right-button click opens PopupMenu at
// the mouse. GUI thread only. The owner or parent deletes the control.
#pragma once

#include <memory>
#include <vector>

#include "platform/Controls.h"
#include "platform/CustomControls.h"

class TPopupMenu;

class TListView : public TWinControl {
 public:
  explicit TListView(TComponent* AOwner);
  ~TListView() override;

  // Appends a column; a width below 0 sizes it to its contents.
  void AddColumn(const String& caption, int width);
  int ColumnCount() const;
  int ColumnWidth(int index) const;
  void SetColumnWidth(int index, int width);

  // Appends a row: the caption in the first column, the texts after it.
  void AddItem(const String& caption, const std::vector<String>& subItems);
  int ItemCount() const;
  // The text of a cell; "" outside the rows or columns.
  String ItemText(int row, int column) const;
  void ClearItems();
  // The selected row, -1 for none; an index outside the rows clears it.
  int ItemIndex() const;
  void SetItemIndex(int index);

  // What the operator's click does: OnClick.
  void Click();

  TNotifyEvent OnClick;
  TPopupMenu* PopupMenu = nullptr;
};

// A bar the operator drags sideways to resize the control on its right:
// dragging left widens it, dragging right narrows it, never below MinSize.
// OnMoved fires after each change, for the owner to lay its controls out.
class TSplitter : public TCustomControl {
 public:
  explicit TSplitter(TComponent* AOwner);
  ~TSplitter() override;

  TControl* ResizedControl = nullptr;  // not owned
  int MinSize = 30;
  TNotifyEvent OnMoved;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  bool m_bDragging = false;
  int m_iStartX = 0;      // screen x of the press
  int m_iStartWidth = 0;  // the resized control's width then
};
