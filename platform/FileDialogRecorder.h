// A file-dialog seam for tests: records every dialog in order and answers
// from a script. GUI thread.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/Dialogs.h"

class TFileDialogRecorder : public TFileDialogSeam {
 public:
  bool bChooseFile(const TFileDialogRequest& request, String& fileName) override;

  // Answers to the next dialogs, in order: choose a path, or cancel. Without
  // a scripted answer a dialog is cancelled.
  void vQueueFile(const String& fileName);
  void vQueueCancel();

  // Forgets records and scripts.
  void vReset();
  const std::vector<TFileDialogRequest>& GetRequests() const { return m_Requests; }

  // The recorder installed as the process's seam, or null.
  static TFileDialogRecorder* pGetInstalled();

 private:
  std::vector<TFileDialogRequest> m_Requests;
  std::deque<std::optional<String>> m_Answers;
};
