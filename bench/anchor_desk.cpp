// The anchor of scripts/bench-desk: a plain Qt 6 Widgets program doing the
// work of the full desk, against which the program's cost is judged.
//
// It polls the same simulated modems (devices/COM<n> of a program directory
// set up by the bench) with the same requests: every slave in turn every
// 250 ms, a read by its device type (GET, GCD, GMD) and, after a counter or
// multi-module read, the reset (RST). One thread a port does the line work
// and hands each answer to the GUI thread, blocking until it is shown, as
// the program's port threads do. The GUI thread shows each answer on the
// slave's MDI window, which holds the controls a slave window shows for its
// device type (a panel a port: caption, lamp, value bar, track bar, edit,
// buttons as the port has them; the Operation bar; the status bar), sets the
// Operation bar's three texts of an exchange, and adds a line a request and
// a line an answer to one hidden log view of 500 lines.
//
//   anchor_desk PROGRAM_DIR [--slaves N] [--ports P]
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPollMs = 250;
constexpr int kAnswerMs = 1000;
constexpr int kMasterAddress = 0;

std::uint16_t u16Crc(const std::string& text) {
  std::uint16_t crc = 0xFFFF;
  for (unsigned char byte : text) {
    crc ^= byte;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
  }
  return crc ^ 0xFFFF;
}

std::string strRequest(int iSlave, const char* pCommand) {
  char head[16];
  std::snprintf(head, sizeof head, "%02X%02X03%s", iSlave, kMasterAddress, pCommand);
  char crc[8];
  std::snprintf(crc, sizeof crc, "%04X", u16Crc(head));
  return std::string(head) + crc;
}

// What a device type shows: digital ports (inputs and outputs alike),
// analog ports, counter ports; the base module has six digital, two analog
// and two counter panels of each direction, disabled where the type has none.
struct TPorts {
  int iDigital, iAnalog, iCounter;
};
TPorts portsOf(int iType) {
  switch (iType) {
    case 1: case 2: return {4, 2, 0};
    case 3: return {6, 0, 0};
    case 4: return {4, 0, 2};
    default: return {2, 0, 1};
  }
}

struct TPortPanel {
  QLabel* pLamp = nullptr;
  QProgressBar* pBar = nullptr;
  QLabel* pValue = nullptr;
};

class TSlaveWindow : public QWidget {
 public:
  TSlaveWindow(int iAddress, int iType) : iType_(iType) {
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(2, 2, 2, 2);
    pLayout->setSpacing(2);
    auto* pGrid = new QGridLayout;
    pGrid->setSpacing(2);
    pLayout->addLayout(pGrid);
    const TPorts ports = portsOf(iType);
    int iColumn = 0;
    auto addPanels = [&](const char* pKind, int iCount, int iEnabled, bool bInput, bool bAnalog, bool bCounter) {
      for (int n = 1; n <= iCount; ++n) {
        auto* pBox = new QGroupBox(QString("%1%2").arg(pKind).arg(n));
        auto* pBoxLayout = new QVBoxLayout(pBox);
        pBoxLayout->setContentsMargins(2, 2, 2, 2);
        pBoxLayout->setSpacing(1);
        TPortPanel panel;
        panel.pLamp = new QLabel;
        panel.pLamp->setFixedSize(14, 14);
        panel.pLamp->setAutoFillBackground(true);
        pBoxLayout->addWidget(panel.pLamp);
        if (bAnalog) {
          panel.pBar = new QProgressBar;
          panel.pBar->setRange(0, 4095);
          panel.pBar->setTextVisible(false);
          pBoxLayout->addWidget(panel.pBar);
          if (!bInput) pBoxLayout->addWidget(new QSlider(Qt::Horizontal));
        }
        if (bAnalog || bCounter) {
          panel.pValue = new QLabel("0");
          pBoxLayout->addWidget(panel.pValue);
        }
        if (!bInput) {
          if (bAnalog || bCounter) pBoxLayout->addWidget(new QLineEdit("0"));
          pBoxLayout->addWidget(bAnalog || bCounter ? static_cast<QWidget*>(new QPushButton("Set"))
                                                   : new QCheckBox("On"));
        }
        pBox->setEnabled(n <= iEnabled);
        pGrid->addWidget(pBox, n - 1, iColumn);
        (bInput ? inputs_ : outputs_).push_back(panel);
      }
      ++iColumn;
    };
    addPanels("DO", 6, ports.iDigital, false, false, false);
    addPanels("DI", 6, ports.iDigital, true, false, false);
    addPanels("AO", 2, ports.iAnalog, false, true, false);
    addPanels("AI", 2, ports.iAnalog, true, true, false);
    addPanels("CO", 2, ports.iCounter, false, false, true);
    addPanels("CI", 2, ports.iCounter, true, false, true);
    pOperation_ = new QLabel("Idle");
    pOperation_->setFixedSize(321, 21);
    pOperation_->setAutoFillBackground(true);
    pLayout->addWidget(pOperation_);
    auto* pStatus = new QStatusBar;
    pStatus->setSizeGripEnabled(false);
    pAddress_ = new QLabel(QString("Address: %1").arg(iAddress));
    pState_ = new QLabel("Disconnected");
    pStatus->addWidget(pAddress_);
    pStatus->addWidget(pState_);
    pStatus->addWidget(new QLabel(QString("Type %1").arg(iType)));
    pLayout->addWidget(pStatus);
    setWindowTitle(QString("Slave %1").arg(iAddress));
  }

  void vSetOperation(const char* pText) { pOperation_->setText(pText); }

  // The data record of a read: the digital mask first, then 3-digit
  // analog values or 4-digit counter values, as the device type has them.
  void vShow(const std::string& strRecord) {
    pState_->setText("Connected");
    const TPorts ports = portsOf(iType_);
    const int iMask = strRecord.empty() ? 0 : std::stoi(strRecord.substr(0, 1), nullptr, 16);
    for (int n = 0; n < ports.iDigital && n < 6; ++n) {
      QPalette palette = inputs_[n].pLamp->palette();
      palette.setColor(QPalette::Window, (iMask >> (n % 4)) & 1 ? Qt::green : Qt::darkGreen);
      inputs_[n].pLamp->setPalette(palette);
    }
    std::size_t at = 1;
    for (int n = 0; n < ports.iAnalog && at + 3 <= strRecord.size(); ++n, at += 3) {
      const int iValue = std::stoi(strRecord.substr(at, 3), nullptr, 16);
      TPortPanel& panel = inputs_[6 + n];
      panel.pBar->setValue(iValue);
      panel.pValue->setText(QString::number(iValue * 100.0 / 4095, 'f', 2));
    }
    for (int n = 0; n < ports.iCounter && at + 4 <= strRecord.size(); ++n, at += 4) {
      inputs_[8 + n].pValue->setText(QString::number(std::stoi(strRecord.substr(at, 4), nullptr, 16)));
    }
  }

 private:
  int iType_;
  std::vector<TPortPanel> inputs_;
  std::vector<TPortPanel> outputs_;
  QLabel* pOperation_;
  QLabel* pAddress_;
  QLabel* pState_;
};

struct TSlave {
  int iAddress;
  int iType;
  TSlaveWindow* pWindow;
};

class TDesk : public QMainWindow {
 public:
  TDesk() {
    pArea_ = new QMdiArea;
    setCentralWidget(pArea_);
    log_.setMaximumBlockCount(500);  // hidden, as the program's data tracker
    resize(1280, 1000);
  }

  // Side by side in rows, as the bench's desk places its slave windows.
  TSlaveWindow* pAddSlave(int iAddress, int iType) {
    auto* pWindow = new TSlaveWindow(iAddress, iType);
    QMdiSubWindow* pSub = pArea_->addSubWindow(pWindow);
    pSub->resize(kWindowWidth, kWindowHeight);
    if (iLeft_ > 0 && iLeft_ + kWindowWidth > kDeskWidth) {
      iLeft_ = 0;
      iTop_ += kWindowHeight;
    }
    pSub->move(iLeft_, iTop_);
    iLeft_ += kWindowWidth;
    pSub->show();
    return pWindow;
  }

  void vLog(const QString& strLine) { log_.appendPlainText(strLine); }

 private:
  static constexpr int kDeskWidth = 1260;
  static constexpr int kWindowWidth = 340;
  static constexpr int kWindowHeight = 320;
  QMdiArea* pArea_;
  QPlainTextEdit log_;
  int iLeft_ = 0;
  int iTop_ = 0;
};

// The line of one port: frames out, frames in, every exchange handed to the
// GUI thread and waited for.
class TPortLine {
 public:
  TPortLine(const std::string& strDevice, std::vector<TSlave> slaves, TDesk* pDesk)
      : strDevice_(strDevice), slaves_(std::move(slaves)), pDesk_(pDesk) {}

  void vStart() { thread_ = std::thread([this] { vRun(); bDone_ = true; }); }
  void vAskToStop() { bStop_ = true; }
  bool bDone() const { return bDone_; }
  void vJoin() { thread_.join(); }

 private:
  void vRun() {
    const int fd = open(strDevice_.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
      std::fprintf(stderr, "anchor_desk: cannot open %s\n", strDevice_.c_str());
      return;
    }
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B19200);
    tcsetattr(fd, TCSANOW, &tio);
    auto next = std::chrono::steady_clock::now();
    while (!bStop_) {
      for (TSlave& slave : slaves_) {
        if (bStop_) break;
        const char* pRead = slave.iType == 4 ? "GCD" : slave.iType == 5 ? "GMD" : "GET";
        vExchange(fd, slave, strRequest(slave.iAddress, pRead), true);
        if (slave.iType >= 4) vExchange(fd, slave, strRequest(slave.iAddress, "RST"), false);
      }
      next += std::chrono::milliseconds(kPollMs);
      std::this_thread::sleep_until(next);
      if (std::chrono::steady_clock::now() > next) next = std::chrono::steady_clock::now();
    }
    close(fd);
  }

  // Sends one request and gathers its acknowledge (and data record) until
  // they are in or the answer time is over; then the GUI thread shows it.
  void vExchange(int fd, TSlave& slave, const std::string& strRequest, bool bExpectsData) {
    vOnGui([&] {
      slave.pWindow->vSetOperation("Sending");
      pDesk_->vLog(QString("TX ") + QString::fromLatin1(strRequest.c_str()));
    });
    const std::string frame = "\x02" + strRequest + "\x03";
    if (write(fd, frame.data(), frame.size()) < 0) return;
    bool bAck = false;
    std::string strData;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
    while (!(bAck && (!bExpectsData || !strData.empty()))) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) continue;
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == '\x02') {
          pending_.clear();
          bInFrame_ = true;
        } else if (buffer[i] == '\x03' && bInFrame_) {
          bInFrame_ = false;
          if (pending_.size() == 5 && pending_[4] == '6') bAck = true;
          else if (pending_.size() > 15) strData = pending_;
        } else if (bInFrame_) {
          pending_ += buffer[i];
        }
      }
    }
    vOnGui([&] {
      slave.pWindow->vSetOperation("Receiving");
      if (!strData.empty()) {
        // Past the addresses, port types, length and command; the CRC off.
        slave.pWindow->vShow(strData.substr(12, strData.size() - 16));
        pDesk_->vLog(QString("RX ") + QString::fromLatin1(strData.c_str()));
      } else {
        pDesk_->vLog(bAck ? QString("RX ack") : QString("RX none"));
      }
      slave.pWindow->vSetOperation("Idle");
    });
  }

  template <typename F>
  void vOnGui(F&& f) {
    QMetaObject::invokeMethod(qApp, std::forward<F>(f), Qt::BlockingQueuedConnection);
  }

  std::string strDevice_;
  std::vector<TSlave> slaves_;
  TDesk* pDesk_;
  std::thread thread_;
  std::atomic<bool> bStop_{false};
  std::atomic<bool> bDone_{false};
  std::string pending_;
  bool bInFrame_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: anchor_desk PROGRAM_DIR [--slaves N] [--ports P]\n");
    return 2;
  }
  const std::string strDir = argv[1];
  int iSlaves = 126, iPorts = 8;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--slaves") == 0) iSlaves = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--ports") == 0) iPorts = std::atoi(argv[i + 1]);
  }
  TDesk desk;
  desk.show();
  // The same desk as the bench's: slave n of type (n-1)%5+1 on port (n-1)/per_port+1.
  const int iPerPort = (iSlaves + iPorts - 1) / iPorts;
  std::vector<std::vector<TSlave>> perPort(iPorts);
  for (int n = 1; n <= iSlaves; ++n) {
    const int iType = (n - 1) % 5 + 1;
    perPort[(n - 1) / iPerPort].push_back({n, iType, desk.pAddSlave(n, iType)});
  }
  std::vector<std::unique_ptr<TPortLine>> lines;
  for (int p = 0; p < iPorts; ++p) {
    lines.push_back(std::make_unique<TPortLine>(strDir + "/devices/COM" + std::to_string(p + 1), perPort[p], &desk));
    lines.back()->vStart();
  }
  const int iCode = app.exec();
  // A line may be waiting for the GUI thread: keep serving it until all end.
  for (auto& line : lines) line->vAskToStop();
  for (auto& line : lines) {
    while (!line->bDone()) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    line->vJoin();
  }
  return iCode;
}
