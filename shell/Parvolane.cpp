// The program's entry point: the application object, titled, with its
// nineteen windows, and the message loop until the main window closes.
#include "automation/Form_VexonRouteList.h"
#include "automation/Form_actioneditor.h"
#include "automation/Form_actionlistview.h"
#include "automation/Form_actionlog.h"
#include "automation/Form_sendemail.h"
#include "foundation/Definitions.h"
#include "platform/Forms.h"
#include "shell/Form_channelselector.h"
#include "shell/Form_commportdatalog.h"
#include "shell/Form_commstackview.h"
#include "shell/Form_datatracker.h"
#include "shell/Form_mapview.h"
#include "shell/Form_pronetworkview.h"
#include "shell/Form_settings.h"
#include "shell/Form_timeset.h"
#include "shell/Form_visualdelay.h"
#include "shell/Main.h"
#include "shell/about.h"
#include "slaves/Form_safemodesettings.h"
#include "slaves/Form_SelectSlaveTypeDialog.h"
#include "slaves/Form_unitconversion.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  application.Initialize();
  application.SetTitle(PRODUCT_TITLE);
  // The main window first: it becomes the application's main form, and the
  // others find it (and each other) through their global instances.
  application.CreateForm(MainForm);
  application.CreateForm(SettingsForm);
  application.CreateForm(DataTracker);
  application.CreateForm(AboutBox);
  application.CreateForm(UnitConversion);
  application.CreateForm(RouteListEditor);
  application.CreateForm(VisualDelay);
  application.CreateForm(ActionLogForm);
  application.CreateForm(ChannelSelector);
  application.CreateForm(SelectSlaveTypeDialogForm);
  application.CreateForm(SafeModeSettingsForm);
  application.CreateForm(SendEMailForm);
  application.CreateForm(ActionEditorForm);
  application.CreateForm(ActionListViewForm);
  application.CreateForm(ProNetworkView);
  application.CreateForm(CommStackView);
  application.CreateForm(CommPortDataLogForm);
  application.CreateForm(MapViewForm);
  application.CreateForm(TimeSet);
  application.Run();
  return 0;
}
