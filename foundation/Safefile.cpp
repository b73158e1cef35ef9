/*
 * Saves a file by writing the new content beside it and renaming that into place, and clears away
 * what an interrupted save left behind. Both routines take the form of the temporary name from the
 * same two constants, so names written before a change to either are no longer recognised.
 */
#include "foundation/Safefile.h"

#include <cstdio>
#include <filesystem>

#include "foundation/NorvaBase.h"
#include "platform/DurableFile.h"

namespace {

constexpr std::size_t TEMPORARY_ID_LENGTH = 8;
const String TEMPORARY_EXTENSION(".tmp");

}  // namespace

void vReplaceFile(const String& strFileName, const String& strBytes, std::uint32_t u32Mode) {
  // Staying in the target's folder keeps the rename within one file system; the random digits keep
  // simultaneous savers apart.
  const String strTemporary = strFileName + "." + NorvaBase::strRandomHex(TEMPORARY_ID_LENGTH) + TEMPORARY_EXTENSION;
  const Exception error("Cannot create file \"" + strFileName + "\"");
  // Flushed before the rename: otherwise a power cut could leave the new
  // name on the disk with data blocks never written.
  if (!bWriteNewFileDurably(strTemporary, strBytes, u32Mode)) throw error;
  std::error_code renameError;
  std::filesystem::rename(strTemporary, strFileName, renameError);
  if (renameError) {
    std::remove(strTemporary.c_str());
    throw error;
  }
  // The rename itself lives in the folder's entries.
  if (!bSyncDirectory(ExtractFilePath(strFileName))) throw error;
}

void vRemoveLeftoverTemporaries(const String& strFileName) {
  namespace fs = std::filesystem;
  const fs::path target(strFileName);
  const String strPrefix = target.filename().string() + ".";
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const String strName = it->path().filename().string();
    // The length comes first so that substr stays in range. For "a.txt", "a.txt.12AB34CD.tmp"
    // qualifies and "a.txt.bak" does not.
    if (strName.size() != strPrefix.size() + TEMPORARY_ID_LENGTH + TEMPORARY_EXTENSION.size() ||
        !strName.starts_with(strPrefix) || !strName.ends_with(TEMPORARY_EXTENSION) ||
        !NorvaBase::bIsHexString(strName.substr(strPrefix.size(), TEMPORARY_ID_LENGTH)) || !it->is_regular_file(error)) {
      continue;
    }
    std::error_code removeError;
    fs::remove(it->path(), removeError);
  }
}
