/*
 * Both controls keep their own entries and selected index and copy them into a Qt widget, whose
 * signals are blocked meanwhile so that the copying does not come back as a user's choice. A
 * user's double click or pick passes through the event dispatch, which shows any exception. In the
 * directory list, a move refills the entries, selects the first and then fires OnChange.
 */
#include "platform/FileCtrl.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/EventDispatch.h"
#include "platform/QtHost.h"

namespace {

// "/home/user//" becomes "/home/user"; "/" is kept by the size test, and an empty path becomes
// "/".
String strWithoutSlash(String path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path.empty() ? "/" : path;
}

}  // namespace

// ---- TDirectoryListBox ----

TDirectoryListBox::TDirectoryListBox(TComponent* AOwner)
    : TWinControl(AOwner, std::make_unique<TControlHost>(new QListWidget), true) {
  QListWidget* pList = pWidgetOf<QListWidget>(this);
  QObject::connect(pList, &QListWidget::currentRowChanged, [this](int row) { m_iItemIndex = row; });
  QObject::connect(pList, &QListWidget::itemDoubleClicked, [this] { vDispatchEvent([this] { OpenCurrent(); }); });
  SetDirectory(GetCurrentDir());
}

TDirectoryListBox::~TDirectoryListBox() = default;

void TDirectoryListBox::SetDirectory(const String& directory) {
  const String previous = m_strDirectory;
  m_strDirectory = strWithoutSlash(directory);
  try {
    vFill();
  } catch (...) {
    // vFill throws before it touches the entries, so restoring the name leaves directory, list and
    // selection matching each other.
    m_strDirectory = previous;
    throw;
  }
  if (OnChange) OnChange(this);
}

// The selection returns to entry 0, and OnChange does not fire.
void TDirectoryListBox::Update() { vFill(); }

void TDirectoryListBox::vFill() {
  std::vector<String> names;
  std::error_code error;
  std::filesystem::directory_iterator it(m_strDirectory, error);
  if (error) throw Exception("Cannot read directory " + m_strDirectory);
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    // A read error partway keeps the names found so far; only a failure to open the directory
    // throws.
    if (error) break;
    std::error_code typeError;
    // A link to a directory counts as one, and an entry whose type cannot be read is left out.
    if (it->is_directory(typeError)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  m_Entries.Clear();
  m_Entries.Add("..");
  for (const String& name : names) m_Entries.Add(name);
  if (QListWidget* pList = pWidgetOf<QListWidget>(this)) {
    // Without the block, clearing the widget would report a row change and overwrite m_iItemIndex.
    const QSignalBlocker block(pList);
    pList->clear();
    for (int i = 0; i < m_Entries.Count(); ++i) pList->addItem(qsFromString(m_Entries[i]));
  }
  SetItemIndex(0);
}

void TDirectoryListBox::SetItemIndex(int index) {
  m_iItemIndex = index >= 0 && index < Count() ? index : -1;
  if (QListWidget* pList = pWidgetOf<QListWidget>(this)) {
    const QSignalBlocker block(pList);
    pList->setCurrentRow(m_iItemIndex);
  }
}

void TDirectoryListBox::OpenCurrent() {
  if (m_iItemIndex < 0) return;
  if (m_iItemIndex == 0) {
    // The parent of "/usr/local" is "/usr", that of "/usr" is "/", and "/" stays where it is.
    SetDirectory(std::filesystem::path(m_strDirectory).parent_path().string());
  } else {
    // At the root the prefix is emptied, so "usr" gives "/usr" and not "//usr".
    SetDirectory((m_strDirectory == "/" ? "" : m_strDirectory) + "/" + Items(m_iItemIndex));
  }
}

// ---- TDriveComboBox ----

TDriveComboBox::TDriveComboBox(TComponent* AOwner)
    : TWinControl(AOwner, std::make_unique<TControlHost>(new QComboBox), true) {
  QComboBox* pBox = pWidgetOf<QComboBox>(this);
  // Qt emits activated for the user's choice only, even when the same entry is picked again.
  QObject::connect(pBox, QOverload<int>::of(&QComboBox::activated),
                   [this](int index) { vDispatchEvent([this, index] { SetItemIndex(index); }); });
  m_Drives.Add("/");
  vUpdateItems();
  SetItemIndex(0);
}

TDriveComboBox::~TDriveComboBox() = default;

void TDriveComboBox::vUpdateItems() {
  if (QComboBox* pBox = pWidgetOf<QComboBox>(this)) {
    const QSignalBlocker block(pBox);
    pBox->clear();
    for (int i = 0; i < m_Drives.Count(); ++i) pBox->addItem(qsFromString(m_Drives[i]));
    // Clearing the box lost its choice, so it is set again from the stored index.
    pBox->setCurrentIndex(m_iItemIndex);
  }
}

void TDriveComboBox::SetItemIndex(int index) {
  m_iItemIndex = index >= 0 && index < m_Drives.Count() ? index : -1;
  if (QComboBox* pBox = pWidgetOf<QComboBox>(this)) {
    const QSignalBlocker block(pBox);
    pBox->setCurrentIndex(m_iItemIndex);
  }
  // Fires on each call, also when the index is unchanged or became -1.
  if (OnChange) OnChange(this);
}

String TDriveComboBox::Drive() const { return m_iItemIndex >= 0 ? m_Drives[m_iItemIndex] : String(); }

void TDriveComboBox::SetDriveOf(const String& path) {
  int best = -1;
  std::size_t bestLength = 0;
  for (int i = 0; i < m_Drives.Count(); ++i) {
    const String root = m_Drives[i];
    // With the roots "/" and "/mnt", the path "/mnt/a" matches both, and "/mnt" wins with length 4
    // over 1. With no match the selection becomes -1; OnChange is not fired either way.
    if (path.compare(0, root.size(), root) == 0 && root.size() >= bestLength) {
      best = i;
      bestLength = root.size();
    }
  }
  m_iItemIndex = best;
  if (QComboBox* pBox = pWidgetOf<QComboBox>(this)) {
    const QSignalBlocker block(pBox);
    pBox->setCurrentIndex(best);
  }
}
