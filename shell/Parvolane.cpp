// The program's entry point: the application object, titled, with its main
// window, and the message loop until the main window closes.
#include "foundation/Definitions.h"
#include "platform/Forms.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  application.Initialize();
  application.SetTitle(PRODUCT_TITLE);
  TForm* pMainForm = nullptr;
  application.CreateForm(pMainForm);
  pMainForm->SetCaption(PRODUCT_TITLE + " " + VERSION_TEXT);
  application.Run();
  return 0;
}
