/*
 * Loads help texts from a protected container into lists of languages and topics, and answers
 * topic lookups from them. A load passes the container's data to the XML tree, clears the old
 * lists and fills them by one of two readers, chosen by whether the tree has a SETTINGS node. The
 * default language is a plain pointer into the owned language list, so clearing and refilling must
 * keep the two in step. Lookups try that language first and then fall back to the topic's first
 * text.
 */
#include "foundation/Thelpfilehandler.h"

#include <memory>
#include <unordered_map>

#include "foundation/Definitions.h"
#include "foundation/NorvaBase.h"

namespace {

// Also the language under which the older format stores its texts, so the default language made by
// vAddEnglish finds them.
const String ENGLISH_NAME = "ENG";
const String ENGLISH_DESCRIPTION = "English";

// Appends one item per child node of the list node, each read from its node;
// nothing when the list node is missing.
template <typename T>
void vReadItems(const TXMLNode* pList, TDynamicList<T>& items) {
  if (!pList) return;
  for (std::uint32_t i = 0; i < pList->u32GetNodeCount(); ++i) {
    // Appended before it is read, so a child without the expected attributes still becomes an
    // item, with empty fields.
    pAppendItem(items, std::make_unique<T>())->vReadFromNode(pList->pGetNode(i));
  }
}

}  // namespace

void THelpFileLanguageItem::vReadFromNode(TXMLNode* pNode) {
  strName = pNode->strGetAttributeValue("LANG_NAME", "");
  strDescription = pNode->strGetAttributeValue("LANG_DESCRIPTION", "");
}

void THelpFileHelpTextItem::vReadFromNode(TXMLNode* pNode) {
  strLanguage = pNode->strGetAttributeValue("ITEM_LANG", "");
  strText = NorvaBase::strUnescapeHex(pNode->strGetAttributeValue("ITEM_TEXT", ""));
}

void THelpFileHelpItem::vReadFromNode(TXMLNode* pNode) {
  strName = pNode->strGetAttributeValue("ITEM_NAME", "");
  // A topic without this section simply keeps no texts, since vReadItems accepts null.
  vReadItems(pNode->GetNode("TEXT_ITEM_LIST", false), Texts);
}

THelpFileHelpTextItem* THelpFileHelpItem::pFindText(const String& strLanguageName) const {
  return Texts.pFindItem(
      [&strLanguageName](const THelpFileHelpTextItem& text) { return text.strLanguage == strLanguageName; });
}

String THelpFileHelpItem::strGetText(const String& strLanguageName) {
  if (const THelpFileHelpTextItem* pText = pFindText(strLanguageName)) return pText->strText;
  // A lookup that misses changes the topic. The empty entry makes the next lookup in this language
  // a hit, so repeated calls add just one.
  pAppendItem(Texts, std::make_unique<THelpFileHelpTextItem>(strLanguageName, String()));
  return String();
}

void THelpFileHelpItem::vSetText(const String& strLanguageName, const String& strText) {
  if (THelpFileHelpTextItem* pText = pFindText(strLanguageName)) {
    pText->strText = strText;
  } else {
    pAppendItem(Texts, std::make_unique<THelpFileHelpTextItem>(strLanguageName, strText));
  }
}

// The container gets its key, ID and compression setting once, before a load can use it, and a
// default language exists before the first load.
THelpFileHandler::THelpFileHandler() {
  m_Container.vSetKey(HELP_FILE_KEY);
  m_Container.vSetFileID(HELP_FILE_ID);
  m_Container.vSetCompressData(true);
  vAddEnglish();
}

void THelpFileHandler::vAddEnglish() {
  m_pDefaultLanguage =
      pAppendItem(m_Languages, std::make_unique<THelpFileLanguageItem>(ENGLISH_NAME, ENGLISH_DESCRIPTION));
}

void THelpFileHandler::vClear() {
  // Dropped first, because clearing the language list destroys the item it points to.
  m_pDefaultLanguage = nullptr;
  m_HelpItems.vClear();
  m_Languages.vClear();
  m_strFileName.clear();
}

bool THelpFileHandler::bLoadFromFile(const String& strFileName) {
  m_Languages.u8EventsEnabled = 0;
  m_HelpItems.u8EventsEnabled = 0;
  bool bLoaded = false;
  if (!FileExists(strFileName)) {
    NorvaBase::vShowErrorMessage("File '" + strFileName + "' cannot be loaded!");
  } else {
    m_Container.LoadFromFile(strFileName);
    if (m_Container.bGetValidKeyFile()) {
      // An empty payload must not parse again the lines of an earlier load.
      m_Tree.pGetLines()->Clear();
      m_Tree.vSetAsText(m_Container.strGetData());
      m_Container.Clear();
      // Done only after the container has opened, so a refused file leaves the present help in
      // place. It must precede both readers, which append to the lists.
      vClear();
      if (m_Tree.GetNode("SETTINGS", false)) {
        vParse();
      } else {
        vBuildOlderFormat();
      }
      bLoaded = true;
    }
    // Set after vClear, which empties it. A refused file's name is kept too, while a missing file
    // leaves the earlier name.
    m_strFileName = strFileName;
  }
  // Both callbacks run after a failed load as well, so a call does not prove that the content
  // changed.
  if (OnLanguagesChanged) OnLanguagesChanged();
  if (OnHelpItemsChanged) OnHelpItemsChanged();
  return bLoaded;
}

// Needs the SETTINGS node, which bLoadFromFile has checked. Languages are read first because the
// default is looked up among them; when none matches, the pointer stays null from vClear.
void THelpFileHandler::vParse() {
  vReadItems(m_Tree.GetNode("LANGUAGE_ITEM_LIST", false), m_Languages);
  const String strDefault = m_Tree.GetNode("SETTINGS", false)->strGetAttributeValue("DEFAULT_LANGUAGE", "");
  if (THelpFileLanguageItem* pDefault = pFindNamed(m_Languages, strDefault)) m_pDefaultLanguage = pDefault;
  vReadItems(m_Tree.GetNode("HELP_ITEM_LIST", false), m_HelpItems);
}

// Files without a SETTINGS section: each attribute of HELP_ITEM_LIST is a
// topic (name) and its English text (value); a later attribute of the same
// name replaces the text.
void THelpFileHandler::vBuildOlderFormat() {
  vAddEnglish();
  TXMLNode* pList = m_Tree.GetNode("HELP_ITEM_LIST", false);
  if (!pList) return;
  // Indexed by name so that a file of many topics loads in linear time.
  std::unordered_map<String, THelpFileHelpItem*> items;
  for (std::uint32_t i = 0; i < pList->u32GetAttributeCount(); ++i) {
    const TXMLAttribute* pAttribute = pList->pGetAttribute(i);
    // A name seen for the first time gives a null pointer, and the reference stores the new topic
    // in the map. Attributes A="x", B="y", A="z" make two topics, with "z" as the text of A.
    THelpFileHelpItem*& pItem = items[pAttribute->strName];
    if (!pItem) pItem = pAppendItem(m_HelpItems, std::make_unique<THelpFileHelpItem>(pAttribute->strName));
    pItem->vSetText(ENGLISH_NAME, NorvaBase::strUnescapeHex(pAttribute->strValue));
  }
}

THelpFileHelpItem* THelpFileHandler::pFindHelpItem(const String& strTopic) const {
  return pFindNamed(m_HelpItems, strTopic);
}

String THelpFileHandler::strGetHelpText(const String& strTopic, bool bNoDefault) {
  const String strNoHelp = bNoDefault ? String() : NO_HELP_TEXT;
  THelpFileHelpItem* pItem = pFindHelpItem(strTopic);
  if (!pItem) return strNoHelp;
  // Without a default language (the file names none of its own) the first
  // text answers.
  String strText = m_pDefaultLanguage ? pItem->strGetText(m_pDefaultLanguage->strName) : String();
  // An empty text counts as missing. If a topic has only a "DEU" text and the default is "ENG",
  // strGetText appends an empty entry behind it and the "DEU" text answers.
  if (strText.empty() && pItem->Texts.u32GetCount() > 0) strText = pItem->Texts.pGetItem(0)->strText;
  return strText.empty() ? strNoHelp : strText;
}

void THelpFileHandler::vShowHelp(const String& strTopic) {
  NorvaBase::vShowInfoMessage(strGetHelpText(strTopic, false));
}
