#include "foundation/Safefile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/NorvaBase.h"

void vReplaceFile(const String& strFileName, const String& strBytes) {
  const String strTemporary = strFileName + "." + NorvaBase::strRandomHex(8) + ".tmp";
  const Exception error("Cannot create file \"" + strFileName + "\"");
  {
    std::ofstream file(strTemporary, std::ios::binary | std::ios::trunc);
    if (!file) throw error;
    file.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
    file.close();
    if (!file) {
      std::remove(strTemporary.c_str());
      throw error;
    }
  }
  std::error_code renameError;
  std::filesystem::rename(strTemporary, strFileName, renameError);
  if (renameError) {
    std::remove(strTemporary.c_str());
    throw error;
  }
}
