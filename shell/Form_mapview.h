// TMapViewForm: the slaves' digital ports as live icons on a diagram panel,
// optionally over a site plan. The operator picks ports from a list, places
// and deletes their icons (a new icon lands where it covers no other; the
// Delete key deletes the chosen ones) and chooses the label colour; the map
// and its options are kept in the workspace's MAP_VIEW node.
#pragma once

#include <cstdint>

#include "comm/Tvexonport.h"
#include "components/Drawpanel.h"
#include "components/Led.h"
#include "components/Trgbcolor.h"
#include "foundation/DynamicList.h"
#include "platform/Bars.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/StdCtrls.h"

class TMDIChild;
class TXMLNode;
using TSlaveWindowList = TDynamicList<TMDIChild>;

// One instance, created at start-up; GUI thread only. The slave list and
// every port are the slave windows' (lent): the main window removes a
// slave's icons (vRemoveMissingPorts) before that slave's window goes, and
// reports changes of the slave list (vUpdatePortList).
class TMapViewForm : public TForm {
 public:
  static constexpr int IMAGE_UNCONFIRMED = 2;

  explicit TMapViewForm(TComponent* owner);
  ~TMapViewForm() override;

  void vSetSlaveList(TSlaveWindowList* pSlaves);
  // Refreshes the port selector.
  void vUpdatePortList() { vFillPortSelect(); }
  // Removes the icons of the ports whose ID starts with the SLAVE_ID.
  void vRemoveMissingPorts(const String& strSlaveId);
  void vSaveToNode(TXMLNode* pNode) const;
  // Icons whose port is in no slave window, or already on the map, are
  // skipped; numbers that are no integers take the reader's defaults.
  void vLoadFromNode(const TXMLNode* pNode);
  // A missing file clears the background silently; one that cannot be read
  // shows the error box and clears it. The name is kept only when loaded.
  void vSetBackgroundImage(const String& strFileName);
  String strGetBackgroundImage() const { return m_strBackgroundImage; }
  const TVexonPortList* pGetMapPorts() const { return &m_MapPorts; }
  TRGBColor GetLabelColor() const { return m_LabelColor; }

  TToolBar* ToolBar;
  TComboBox* PortSelect;
  TButton* AddPortButton;
  TButton* DeletePortButton;
  TButton* OptionsButton;
  TToolBar* OptionsToolBar;
  TCheckBox* ShowLabelsCheck;
  TCheckBox* HideSlaveNamePrefixCheck;
  TPanel* ColorPanel;
  TLed* ColorLed[7];
  TButton* LoadBackgroundImageButton;
  TButton* ClearBackgroundImageButton;
  TPanel* MapViewPanel;
  TDrawPanel* MapView;
  TImageList* PortIconList;
  TOpenDialog* LoadDialog;
  TTimer* Updater;
  TStatusBar* StatusBar;

  void AddPortButtonClick(TObject* Sender);
  void DeletePortButtonClick(TObject* Sender);
  void OptionsButtonClick(TObject* Sender);
  void ShowLabelsCheckClick(TObject* Sender);
  void ColorLedClicked(TObject* Sender);
  void vShowChosenLabelColor();
  void PortSelectDropDown(TObject* Sender);
  void LoadBackgroundImageButtonClick(TObject* Sender);
  void ClearBackgroundImageButtonClick(TObject* Sender);
  void UpdaterTimer(TObject* Sender);

 private:
  void vFillPortSelect();
  void vSetOptionsVisible(bool bVisible);
  String strIconLabel(const TVexonPort& port) const;
  TVexonPort* pFindSlavePort(const String& strId) const;
  void vBuildPortIcons();

  TVexonPortList m_MapPorts{"TMapViewForm::MapPorts"};
  TVexonPortList m_Candidates{"TMapViewForm::Candidates"};
  TSlaveWindowList* m_pSlaves = nullptr;
  TRGBColor m_LabelColor;
  String m_strBackgroundImage;
  bool m_bDeletePending = false;
};

// The one instance, created at start-up.
extern TMapViewForm* MapViewForm;
