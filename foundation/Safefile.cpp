#include "foundation/Safefile.h"

#include <cstdio>
#include <filesystem>

#include "foundation/NorvaBase.h"
#include "platform/DurableFile.h"

void vReplaceFile(const String& strFileName, const String& strBytes, std::uint32_t u32Mode) {
  const String strTemporary = strFileName + "." + NorvaBase::strRandomHex(8) + ".tmp";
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
