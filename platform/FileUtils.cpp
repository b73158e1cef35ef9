// Files, directories and the program's own path.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "platform/SysUtils.h"

bool FileExists(const String& fileName) {
  struct stat info {};
  return stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const String& directory) {
  struct stat info {};
  return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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
  const bool bHasExtension = dot != String::npos && (slash == String::npos || dot > slash);
  return bHasExtension ? fileName.substr(dot) : String();
}

String ChangeFileExt(const String& fileName, const String& extension) {
  return fileName.substr(0, fileName.size() - ExtractFileExt(fileName).size()) + extension;
}

String GetCurrentDir() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? String(buffer) : String();
}

bool SetCurrentDir(const String& directory) { return chdir(directory.c_str()) == 0; }

String ParamStr0() {
  char buffer[PATH_MAX];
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
  g_strExecutableDir = directory.empty() || directory.back() == '/' ? directory : directory + "/";
}
