// An eventfd by which one thread ends another's poll(): the waiter polls
// iGetFd() for input beside its device, any thread calls vSignal. Signals
// add up until vDrain takes them all.
#pragma once

class TWakeFd {
 public:
  TWakeFd();
  ~TWakeFd();
  TWakeFd(const TWakeFd&) = delete;
  TWakeFd& operator=(const TWakeFd&) = delete;

  // False when the system gave no descriptor; signals then go nowhere.
  bool bValid() const { return m_iFd >= 0; }
  int iGetFd() const { return m_iFd; }
  void vSignal() const;
  void vDrain() const;

 private:
  const int m_iFd;
};
