// The program's help: short texts per topic and language, read from the
// protected help file and shown in the information box.
#pragma once

#include <functional>

#include "foundation/DynamicList.h"
#include "foundation/Protector.h"
#include "foundation/Txmlfile.h"
#include "platform/SysUtils.h"

// A language of the help file: its short name ("ENG") and its description.
class THelpFileLanguageItem {
 public:
  THelpFileLanguageItem() = default;
  THelpFileLanguageItem(String strNameIn, String strDescriptionIn)
      : strName(std::move(strNameIn)), strDescription(std::move(strDescriptionIn)) {}
  // LANG_NAME and LANG_DESCRIPTION; a missing attribute reads as "".
  void vReadFromNode(TXMLNode* pNode);

  String strName;
  String strDescription;
};

// One text of a topic in one language.
class THelpFileHelpTextItem {
 public:
  THelpFileHelpTextItem() = default;
  THelpFileHelpTextItem(String strLanguageIn, String strTextIn)
      : strText(std::move(strTextIn)), strLanguage(std::move(strLanguageIn)) {}
  // ITEM_LANG, and ITEM_TEXT with its backslash-hex escapes undone.
  void vReadFromNode(TXMLNode* pNode);

  String strText;
  String strLanguage;
};

using THelpFileHelpTextItemList = TDynamicList<THelpFileHelpTextItem>;

// A topic with its texts, at most one per language in a sound file.
class THelpFileHelpItem {
 public:
  THelpFileHelpItem() = default;
  explicit THelpFileHelpItem(String strNameIn) : strName(std::move(strNameIn)) {}
  // ITEM_NAME and one text per child of TEXT_ITEM_LIST, in order.
  void vReadFromNode(TXMLNode* pNode);
  // The first text in that language; when there is none, an empty text in
  // that language is appended first.
  String strGetText(const String& strLanguageName);
  // Replaces the first text in that language, or appends one.
  void vSetText(const String& strLanguageName, const String& strText);

  THelpFileHelpTextItemList Texts;  // owned
  String strName;

 private:
  THelpFileHelpTextItem* pFindText(const String& strLanguageName) const;
};

using THelpFileHelpItemList = TDynamicList<THelpFileHelpItem>;
using THelpFileLanguageItemList = TDynamicList<THelpFileLanguageItem>;

// Owns its container, tree and lists. GUI thread only.
// Bad input: a missing file gets the error box; a file the container refuses
// changes nothing; missing sections and attributes read as empty. Loading
// costs time linear in the file.
class THelpFileHandler {
 public:
  inline static const String NO_HELP_TEXT = "No Help Available...";

  THelpFileHandler();

  // Loads the file; true when the container opened and the help was
  // replaced. The file name is remembered either way.
  bool bLoadFromFile(const String& strFileName);
  // The topic's text in the default language, else its first non-empty
  // text; when there is none, NO_HELP_TEXT, or "" with bNoDefault.
  String strGetHelpText(const String& strTopic, bool bNoDefault);
  // strGetHelpText(topic, false) in the information box.
  void vShowHelp(const String& strTopic);
  // The first topic of exactly that name; null when none.
  THelpFileHelpItem* pFindHelpItem(const String& strTopic) const;
  // Empties both lists and the file name; no language remains current.
  void vClear();

  const THelpFileLanguageItemList& GetLanguages() const { return m_Languages; }
  const THelpFileHelpItemList& GetHelpItems() const { return m_HelpItems; }
  // The current language is always the default one.
  THelpFileLanguageItem* pGetCurrentLanguage() const { return m_pDefaultLanguage; }
  THelpFileLanguageItem* pGetDefaultLanguage() const { return m_pDefaultLanguage; }
  const String& strGetFileName() const { return m_strFileName; }

  std::function<void()> OnLanguagesChanged;
  std::function<void()> OnHelpItemsChanged;

 private:
  void vParse();
  void vBuildOlderFormat();
  // Appends English and makes it the language.
  void vAddEnglish();

  TProtector m_Container;
  TXMLFile m_Tree;
  THelpFileHelpItemList m_HelpItems;
  THelpFileLanguageItemList m_Languages;
  THelpFileLanguageItem* m_pDefaultLanguage = nullptr;
  String m_strFileName;
};
