/*
 * Stands in for real message and input boxes: a request is appended to one shared record list,
 * then its reply is taken from the front of a queue filled beforehand. Message and input replies
 * wait in separate queues, so neither kind uses up the other's. One non-recursive mutex guards all
 * of this state, so no method here may call another that locks it.
 */
#include "platform/MessageBoxRecorder.h"

int TMessageBoxRecorder::iShow(const TMessageBoxRequest& request) {
  std::lock_guard lock(m_Mutex);
  TRecordedBox record;
  record.Box = request;
  m_Records.push_back(record);
  // The default is not used up: it answers each further box until an answer is queued.
  if (m_Answers.empty()) return m_iDefaultAnswer;
  const int iAnswer = m_Answers.front();
  m_Answers.pop_front();
  return iAnswer;
}

bool TMessageBoxRecorder::bInput(const TInputBoxRequest& request, String& value) {
  std::lock_guard lock(m_Mutex);
  TRecordedBox record;
  record.bIsInput = true;
  record.Input = request;
  m_Records.push_back(record);
  if (m_Inputs.empty()) return false;
  const std::optional<String> answer = m_Inputs.front();
  m_Inputs.pop_front();
  // A queued cancel has been used up by now; value keeps the caller's text.
  if (!answer) return false;
  value = *answer;
  return true;
}

void TMessageBoxRecorder::vQueueAnswer(int modalResult) {
  std::lock_guard lock(m_Mutex);
  m_Answers.push_back(modalResult);
}

void TMessageBoxRecorder::vSetDefaultAnswer(int modalResult) {
  std::lock_guard lock(m_Mutex);
  m_iDefaultAnswer = modalResult;
}

void TMessageBoxRecorder::vQueueInput(const String& value) {
  std::lock_guard lock(m_Mutex);
  m_Inputs.emplace_back(value);
}

void TMessageBoxRecorder::vQueueInputCancel() {
  std::lock_guard lock(m_Mutex);
  m_Inputs.emplace_back(std::nullopt);
}

void TMessageBoxRecorder::vReset() {
  std::lock_guard lock(m_Mutex);
  m_Records.clear();
  m_Answers.clear();
  m_Inputs.clear();
  m_iDefaultAnswer = mrNone;
}

std::vector<TRecordedBox> TMessageBoxRecorder::GetRecords() const {
  std::lock_guard lock(m_Mutex);
  return m_Records;
}

std::vector<String> TMessageBoxRecorder::GetTexts() const {
  std::lock_guard lock(m_Mutex);
  std::vector<String> texts;
  for (const TRecordedBox& record : m_Records) {
    if (!record.bIsInput) texts.push_back(record.Box.Text);
  }
  return texts;
}

TMessageBoxRecorder* TMessageBoxRecorder::pGetInstalled() {
  // Also null when the installed seam is of another class.
  return dynamic_cast<TMessageBoxRecorder*>(pGetMessageBoxSeam());
}
