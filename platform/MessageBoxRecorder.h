// A message-box seam for tests: records every box in order and answers from a
// script. Any thread may use it.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Dialogs.h"

struct TRecordedBox {
  bool bIsInput = false;
  TMessageBoxRequest Box;     // when !bIsInput
  TInputBoxRequest Input;     // when bIsInput
};

class TMessageBoxRecorder : public TMessageBoxSeam {
 public:
  int iShow(const TMessageBoxRequest& request) override;
  bool bInput(const TInputBoxRequest& request, String& value) override;

  // Answers given to the next message boxes, in order; after them the
  // default answer (mrNone unless set).
  void vQueueAnswer(int modalResult);
  void vSetDefaultAnswer(int modalResult);
  // Answers to the next input boxes, in order: confirm with a text, or
  // cancel. Without a scripted answer an input box is cancelled.
  void vQueueInput(const String& value);
  void vQueueInputCancel();

  // Forgets records and scripts and restores the default answer.
  void vReset();
  std::vector<TRecordedBox> GetRecords() const;
  // The texts of the message boxes (not input boxes), in order.
  std::vector<String> GetTexts() const;

  // The recorder installed as the process's seam, or null.
  static TMessageBoxRecorder* pGetInstalled();

 private:
  mutable std::mutex m_Mutex;
  std::vector<TRecordedBox> m_Records;
  std::deque<int> m_Answers;
  std::deque<std::optional<String>> m_Inputs;
  int m_iDefaultAnswer = mrNone;
};
