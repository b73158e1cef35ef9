// TAboutBox: the about box. A double click on its picture switches factory
// mode: on after the factory password, off again without one.
#pragma once

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

// One instance, created at start-up; GUI thread only. The factory-mode flag
// is the main window's, lent before each showing; without one the picture
// does nothing.
class TAboutBox : public TForm {
 public:
  explicit TAboutBox(TComponent* owner);

  void vSetFactoryModeFlag(bool* pbFactoryMode) { m_pbFactoryMode = pbFactoryMode; }

  // On: says so, clears the flag and closes. Off: asks for the password
  // (any letter case); the right one sets the flag and closes, a wrong one
  // or Cancel leaves everything as it was, without a word.
  void ImageDblClick(TObject* Sender);

  TPanel* Panel1;
  TImage* Image;
  TLabel* ProductName;
  TLabel* Comments;
  TButton* OKButton;

 private:
  void vPaintLogo();

  bool* m_pbFactoryMode = nullptr;
};

// The one instance, created at start-up.
extern TAboutBox* AboutBox;
