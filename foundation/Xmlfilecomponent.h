// A component that holds one tree file for the form designer; every member
// forwards to the file.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/Txmlfile.h"
#include "platform/Component.h"

// Owns its TXMLFile from construction to destruction; GUI thread only.
class TXMLFileComponent : public TComponent {
 public:
  explicit TXMLFileComponent(TComponent* pOwner = nullptr);

  TXMLNode* operator[](std::uint32_t u32Index) const { return (*m_pFile)[u32Index]; }
  TXMLNode* operator[](const String& strName) const { return (*m_pFile)[strName]; }
  void LoadFromFile(const String& strFileName) { m_pFile->LoadFromFile(strFileName); }
  void SaveToFile(const String& strFileName) { m_pFile->SaveToFile(strFileName); }
  TXMLNode* AddNode(TXMLNode* pParent) { return m_pFile->AddNode(pParent); }
  // The first root of that name.
  TXMLNode* GetNode(const String& strName) const { return (*m_pFile)[strName]; }
  std::uint32_t u32GetProgressStatus() const { return m_pFile->u32GetProgressStatus(); }
  String strGetAsText() { return m_pFile->strGetAsText(); }
  std::uint32_t u32GetNodeCount() const { return m_pFile->u32GetNodeCount(); }
  TXMLAttribute* AddAttribute(const String& strName) { return m_pFile->AddAttribute(strName); }
  TXMLNodes* pGetNodes() { return m_pFile->pGetNodes(); }
  // The file's line list.
  TStrings* pGetFile() { return m_pFile->pGetLines(); }

 private:
  std::unique_ptr<TXMLFile> m_pFile;
};
