// Files, directories and the program's own path.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/DurableFile.h"
#include "platform/SysUtils.h"

// stat follows symbolic links, so a link to a regular file counts; a failed stat reads as absent.
bool FileExists(const String& fileName) {
  struct stat info {};
  return stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const String& directory) {
  struct stat info {};
  return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Keeps the slash, so a name can be appended directly: "/a/b.txt" gives "/a/", a bare "b.txt"
// gives "".
String ExtractFilePath(const String& fileName) {
  const std::size_t slash = fileName.rfind('/');
  return slash == String::npos ? String() : fileName.substr(0, slash + 1);
}

String ExtractFileName(const String& fileName) {
  const std::size_t slash = fileName.rfind('/');
  return slash == String::npos ? fileName : fileName.substr(slash + 1);
}

String ExtractFileExt(const String& fileName) {
  const std::size_t slash = fileName.rfind('/');
  const std::size_t dot = fileName.rfind('.');
  // A dot before the last slash belongs to a directory: "/a.d/b" has no extension.
  const bool bHasExtension = dot != String::npos && (slash == String::npos || dot > slash);
  return bHasExtension ? fileName.substr(dot) : String();
}

String ChangeFileExt(const String& fileName, const String& extension) {
  // Only the last extension goes, and the new one brings its own dot: "a.tar.gz" with ".txt" gives
  // "a.tar.txt".
  return fileName.substr(0, fileName.size() - ExtractFileExt(fileName).size()) + extension;
}

String GetCurrentDir() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? String(buffer) : String();
}

bool SetCurrentDir(const String& directory) { return chdir(directory.c_str()) == 0; }

String ParamStr0() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? String(buffer, static_cast<std::size_t>(length)) : String();
}

namespace {

// Read by any thread (a serial port resolves its device in the program's
// folder), set by a test or host.
std::mutex g_ExecutableDirMutex;
String g_strExecutableDir;

}  // namespace

String strExecutableDir() {
  {
    std::lock_guard lock(g_ExecutableDirMutex);
    if (!g_strExecutableDir.empty()) return g_strExecutableDir;
  }
  return ExtractFilePath(ParamStr0());
}

void vSetExecutableDir(const String& directory) {
  std::lock_guard lock(g_ExecutableDirMutex);
  // Ends in a slash like ExtractFilePath's result; an empty directory brings back the lookup
  // through ParamStr0.
  g_strExecutableDir = directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

bool bWriteNewFileDurably(const String& fileName, const String& bytes, std::uint32_t permissions) {
  // O_EXCL fails on an existing file, so the unlink below can only hit a file created here.
  const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(permissions));
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried from the same offset; a short one advances done and loops.
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) done += static_cast<std::size_t>(written);
  }
  ok = ok && fsync(fd) == 0;
  // close comes first in the condition, so the descriptor is released even after a failure.
  ok = close(fd) == 0 && ok;
  if (!ok) unlink(fileName.c_str());
  return ok;
}

// Syncing a file does not guarantee that its directory entry is on disk; this does. An empty
// directory means the current one, matching ExtractFilePath of a bare name.
bool bSyncDirectory(const String& directory) {
  const int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}
