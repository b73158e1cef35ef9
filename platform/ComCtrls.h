// The class library's list view, in its report style (rows of texts under
// column headers, one row selected at a time), the splitter bar, and the
// page control with its tab sheets.
//
// Every handler is called through the event dispatch (an escaping exception
// shows the error box). OnClick fires for the operator's click on a row,
// after the selection has followed the click;
// selecting from code fires nothing. A right-button click opens the control's
// PopupMenu() at the mouse. GUI thread only. The owner or parent deletes the control.
#pragma once

#include <memory>
#include <vector>

#include "platform/Controls.h"
#include "platform/CustomControls.h"

#include "platform/Graphics.h"
#include "platform/ImgList.h"

class TListView : public TWinControl {
 public:
  explicit TListView(TComponent* AOwner);
  ~TListView() override;

  // Appends a column; a width below 0 sizes it to its contents.
  void AddColumn(const String& caption, int width);
  int ColumnCount() const;
  int ColumnWidth(int index) const;
  void SetColumnWidth(int index, int width);

  // The images shown at the start of each row's first column (not owned; set
  // it to null before the image list goes). An image list set, or changed,
  // after the rows were added shows once SetSmallImages is called again.
  TImageList* SmallImages() const { return m_pSmallImages; }
  void SetSmallImages(TImageList* pImages);
  // What each image of SmallImages stands for, by index: the text that
  // assistive technology reads for a first cell that shows only its image.
  void SetImageNames(std::vector<String> names);

  // Appends a row: the caption in the first column, the texts after it, and
  // the image of SmallImages at imageIndex (-1 for none).
  void AddItem(const String& caption, const std::vector<String>& subItems, int imageIndex = -1);
  int ItemCount() const;
  // -1 outside the rows; setting outside the rows is ignored.
  int ItemImageIndex(int row) const;
  void SetItemImageIndex(int row, int imageIndex);
  // The text of a cell; "" outside the rows or columns.
  String ItemText(int row, int column) const;
  // Changes a cell's text in place (outside the rows or columns: ignored).
  // A row changed in place, or one deleted, leaves the other rows as they
  // are, with their selection: assistive technology hears the cells that
  // changed, or went, and keeps its place in the list.
  void SetItemText(int row, int column, const String& text);
  void DeleteItem(int row);
  void ClearItems();
  // The selected row, -1 for none; an index outside the rows clears it.
  int ItemIndex() const;
  void SetItemIndex(int index);

  // What the operator's click does: OnClick.
  void Click();

  TNotifyEvent OnClick;

 private:
  TImageList* m_pSmallImages = nullptr;
  std::vector<String> m_ImageNames;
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

class TPageControl;

// A page of a page control: a control that holds the page's controls. It
// joins a page control with SetPageControl (as its last page) and shows
// while it is the active page. Deleting it takes it out of its page control.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return m_pPageControl; }
  // Null takes the page out of its page control.
  void SetPageControl(TPageControl* pPageControl);
  // The page's place in its page control; -1 without one.
  int PageIndex() const;
  String Caption() const { return m_strCaption; }
  void SetCaption(const String& caption);
  // A page whose tab is hidden stays in the page control but the operator
  // cannot choose it.
  bool TabVisible() const { return m_bTabVisible; }
  void SetTabVisible(bool tabVisible);

 private:
  friend class TPageControl;
  TPageControl* m_pPageControl = nullptr;
  String m_strCaption;
  bool m_bTabVisible = true;
};

// Pages under a row of tabs, one page shown at a time. The first page added
// becomes active. OnChange fires after the operator chose another tab;
// setting ActivePage from code fires nothing. When the active page leaves
// or its tab is hidden, the page whose tab took its place becomes active
// (else the one before it), without OnChange. The page control deletes the
// pages it still holds.
class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(m_Pages.size()); }
  // Null past the end.
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const { return m_pActivePage; }
  // A page of another page control is ignored; null shows none.
  void SetActivePage(TTabSheet* pPage);
  int ActivePageIndex() const;
  // An index outside the pages shows none.
  void SetActivePageIndex(int index);
  TFont Font;
  TNotifyEvent OnChange;

 private:
  friend class TTabSheet;
  class TPageArea;
  void vAddPage(TTabSheet* pPage);
  void vRemovePage(TTabSheet* pPage);
  void vShowTab(TTabSheet* pPage);
  void vActivate(TTabSheet* pPage);
  // After the active page's tab went at index: the nearest visible tab.
  void vActivateNear(int index);
  void vLayout();

  std::vector<TTabSheet*> m_Pages;
  TTabSheet* m_pActivePage = nullptr;
};
