/*
 * Queued answers are used up one per dialog, and a request is logged even when nothing is queued;
 * fileName changes only when a path is taken.
 */
#include "platform/FileDialogRecorder.h"

bool TFileDialogRecorder::bChooseFile(const TFileDialogRequest& request, String& fileName) {
  m_Requests.push_back(request);
  if (m_Answers.empty()) return false;
  // A copy, because pop_front destroys the front element.
  const std::optional<String> answer = m_Answers.front();
  m_Answers.pop_front();
  if (!answer) return false;
  fileName = *answer;
  return true;
}

void TFileDialogRecorder::vQueueFile(const String& fileName) { m_Answers.emplace_back(fileName); }

void TFileDialogRecorder::vQueueCancel() { m_Answers.emplace_back(std::nullopt); }

void TFileDialogRecorder::vReset() {
  m_Requests.clear();
  m_Answers.clear();
}

TFileDialogRecorder* TFileDialogRecorder::pGetInstalled() {
  return dynamic_cast<TFileDialogRecorder*>(pGetFileDialogSeam());
}
