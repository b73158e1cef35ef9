// The tree text format and the protected container on a workspace-sized tree
// (126 slaves, four modules each, every module with its ports), beside the
// yardsticks they are measured against in the same run: pugixml parsing the
// same tree written as XML, and zlib's own inflate of the container's payload
// plus one CRC pass over the container's bytes.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "foundation/Crc16ccitt.h"
#include "foundation/Definitions.h"
#include "foundation/Protector.h"
#include "foundation/Txmlfile.h"

namespace {

constexpr std::uint32_t kSlaves = 126;
constexpr std::uint32_t kModules = 4;
const char* const kPorts[] = {"DI1", "DI2", "DI3", "DI4", "DI5", "DI6", "DI7", "DI8",
                              "DO1", "DO2", "DO3", "DO4", "DO5", "DO6", "DO7", "DO8",
                              "AI1", "AI2", "AI3", "AI4", "AO1", "AO2", "CI1", "CI2"};
const char* const kPortKeys[] = {"LABEL", "VALUE", "UNIT", "UNIT_COUNT_VALUE", "MAX_VALUE",
                                 "MIN_VALUE", "HIGH_ALARM_VALUE", "LOW_ALARM_VALUE", "AD_ACTIVE",
                                 "AD_INVERTED", "ADDITIVE_COUNT", "AUTO_MODE", "EXT_NAME",
                                 "SLAVE_NAME", "INITIAL_VALUE", "AUTOMATED"};

// Spreads consecutive seeds over different numbers, the same ones in every run. The product wraps
// at 32 bits before the remainder is taken: seed 1 gives "Value 35761", seed 2 wraps to 1013904226
// and gives "Value 4226".
String strValue(std::uint32_t u32Seed) { return "Value " + std::to_string(u32Seed * 2654435761u % 100000); }

// Each slave takes 6 values of its own and 4 modules x 24 ports x 16 keys = 1536 port values, so
// the whole tree draws 1542 x 126 = 194,292 values. Changing a constant or a table changes the
// load of every benchmark here.
void vBuildWorkspace(TXMLFile& file) {
  file.AddNode("PROGRAM")->AddAttribute("VERSION", VERSION_TEXT);
  TXMLNode* pSlaves = file.AddNode("SLAVE_LIST");
  // Runs on through the whole tree, so each drawn value has its own seed and the text does not
  // simply repeat from slave to slave.
  std::uint32_t u32Seed = 0;
  for (std::uint32_t s = 0; s < kSlaves; ++s) {
    TXMLNode* pSlave = pSlaves->AddNode("SLAVE");
    for (const char* pszKey : {"SLAVE_ID", "NAME", "ADDRESS", "COM_PORT", "UPDATE_MODE", "EXTENSIONS"}) {
      pSlave->AddAttribute(pszKey, strValue(++u32Seed));
    }
    for (std::uint32_t m = 0; m < kModules; ++m) {
      TXMLNode* pModule = pSlave->AddNode("EXTENSION_" + std::to_string(m));
      pModule->AddAttribute("DEVICE_TYPE", std::to_string(m + 1));
      for (const char* pszPort : kPorts) {
        TXMLNode* pPort = pModule->AddNode(pszPort);
        for (const char* pszKey : kPortKeys) pPort->AddAttribute(pszKey, strValue(++u32Seed));
      }
    }
  }
}

// The same tree as XML, attributes as XML attributes.
void vWriteXml(const TXMLNode* pNode, String& strOut) {
  // Names and values go out unescaped. That holds as long as the generated values consist of
  // letters, digits and spaces; a quote or an ampersand in one would need escaping before pugixml
  // could read the text.
  strOut += "<" + pNode->strName;
  for (std::uint32_t i = 0; i < pNode->u32GetAttributeCount(); ++i) {
    strOut += " " + pNode->pGetAttribute(i)->strName + "=\"" + pNode->pGetAttribute(i)->strValue + "\"";
  }
  // A node without children, such as a port, closes itself and ends the recursion.
  if (pNode->u32GetNodeCount() == 0) {
    strOut += "/>\n";
    return;
  }
  strOut += ">\n";
  for (std::uint32_t i = 0; i < pNode->u32GetNodeCount(); ++i) vWriteXml(pNode->pGetNode(i), strOut);
  strOut += "</" + pNode->strName + ">\n";
}

// Prepares every input once, each derived from the one before: the tree gives the text and the
// XML, the text gives the container file, and the file's bytes give the bare payload. The steps in
// the constructor therefore have to keep their order.
struct TFixture {
  TFixture() {
    vBuildWorkspace(tree);
    strText = tree.strGetAsText();
    // The tree has two top nodes, PROGRAM and SLAVE_LIST, while XML wants a single root, so both
    // are wrapped in one element.
    strXml = "<WORKSPACE>\n";
    for (std::uint32_t i = 0; i < tree.u32GetNodeCount(); ++i) vWriteXml(tree[i], strXml);
    strXml += "</WORKSPACE>\n";
    strFile = (std::filesystem::temp_directory_path() / "bench_tree.vwp").string();
    vPrepare(protector);
    protector.SaveToFile(strFile, strText);
    std::ifstream file(strFile, std::ios::binary);
    strContainer.assign(std::istreambuf_iterator<char>(file), {});
    // The compressed payload, recovered with the key, as zlib is handed it.
    constexpr std::size_t nHeader = TProtector::HEADER_SIZE;
    // After the header the container holds two bytes for each payload byte, then two closing
    // bytes. A container of nHeader + 2002 bytes thus carries a payload of 1000.
    const std::size_t nPayload = (strContainer.size() - nHeader - 2) / 2;
    strPayload.resize(nPayload);
    for (std::size_t i = 0; i < nPayload; ++i) {
      // A payload byte is the XOR of its two stored bytes and one key byte, the key starting over
      // when it runs out. Byte 0 comes from the offsets nHeader and nHeader + 1, byte 1 from the
      // next two.
      strPayload[i] = static_cast<char>(strContainer[nHeader + 2 * i] ^ strContainer[nHeader + 1 + 2 * i] ^
                                        kKey[i % kKey.size()]);
    }
    u32Lines = tree.pGetLines()->u32GetCount();
  }
  ~TFixture() { std::filesystem::remove(strFile); }

  // Shared by the fixture and the container benchmarks, so that sealing and opening work with the
  // same key, file ID and compression.
  static void vPrepare(TProtector& container) {
    container.vSetKey(kKey);
    container.vSetFileID(WORKSPACE_FILE_ID);
    container.vSetUseFileID(true);
    container.vSetCompressData(true);
  }

  inline static const String kKey = KEY_STEM_WORKSPACE + "\xE4";
  TXMLFile tree;
  TProtector protector;
  String strText;
  String strXml;
  String strFile;
  String strContainer;
  String strPayload;
  std::uint32_t u32Lines = 0;
};

// Built on the first call and kept until the program ends. Each benchmark calls this before its
// timed loop, so the building is not measured.
TFixture& GetFixture() {
  static TFixture fixture;
  return fixture;
}

// Has to be called after the loop, when the iteration count is complete. The callers pass the
// plain text's size even for the container work, which makes those rates comparable; only pugixml
// is rated by its own, different XML size.
void vReportBytes(benchmark::State& state, std::size_t nBytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * nBytes));
}

void BM_TreeParse(benchmark::State& state) {
  TFixture& fixture = GetFixture();
  TXMLFile file;
  for (auto _ : state) {
    file.vSetAsText(fixture.strText);
    benchmark::DoNotOptimize(file.u32GetNodeCount());
  }
  state.counters["lines"] = fixture.u32Lines;
  vReportBytes(state, fixture.strText.size());
}
BENCHMARK(BM_TreeParse)->Unit(benchmark::kMillisecond);

// The reader's own share of the parse: splitting, trimming and classifying
// the lines, without building the tree. The rest of BM_TreeParse is making
// and freeing the nodes and attributes.
void BM_TreeLineScan(benchmark::State& state) {
  TFixture& fixture = GetFixture();
  TXMLLines lines;
  for (auto _ : state) {
    lines.vAssignText(fixture.strText);  // splits and trims
    // Counting the attributes gives the classification a result that is used, so the compiler
    // cannot drop the call.
    std::uint32_t u32Attributes = 0;
    for (std::uint32_t i = 0; i < lines.u32GetCount(); ++i) {
      u32Attributes += GetXMLLineType(lines.svGetLine(i)) == xltAttribute ? 1 : 0;
    }
    benchmark::DoNotOptimize(u32Attributes);
  }
  vReportBytes(state, fixture.strText.size());
}
BENCHMARK(BM_TreeLineScan)->Unit(benchmark::kMillisecond);

void BM_PugixmlParse(benchmark::State& state) {
  TFixture& fixture = GetFixture();
  for (auto _ : state) {
    // Made anew in each pass, so freeing the document is part of the time. load_buffer parses a
    // private copy, which leaves strXml unchanged for the next pass but adds the copying to the
    // time.
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(fixture.strXml.data(), fixture.strXml.size());
    if (!result) state.SkipWithError("pugixml refused the text");
    benchmark::DoNotOptimize(document.first_child());
  }
  vReportBytes(state, fixture.strXml.size());
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

void BM_TreeWrite(benchmark::State& state) {
  TFixture& fixture = GetFixture();
  for (auto _ : state) benchmark::DoNotOptimize(fixture.tree.strGetAsText());
  vReportBytes(state, fixture.strText.size());
}
BENCHMARK(BM_TreeWrite)->Unit(benchmark::kMillisecond);

void BM_ContainerSeal(benchmark::State& state) {
  TFixture& fixture = GetFixture();
  TProtector protector;
  TFixture::vPrepare(protector);
  // A name of its own keeps this benchmark from overwriting the container that BM_ContainerOpen
  // reads.
  const String strFile = fixture.strFile + ".seal";
  for (auto _ : state) protector.SaveToFile(strFile, fixture.strText);
  std::filesystem::remove(strFile);
  vReportBytes(state, fixture.strText.size());
}
BENCHMARK(BM_ContainerSeal)->Unit(benchmark::kMillisecond);

void BM_ContainerOpen(benchmark::State& state) {
  TFixture& fixture = GetFixture();
  TProtector protector;
  TFixture::vPrepare(protector);
  for (auto _ : state) {
    // Reads the file from disk in every pass, so file access counts towards the time, unlike in
    // the zlib yardstick, which works from memory.
    protector.LoadFromFile(fixture.strFile);
    if (!protector.bGetValidKeyFile()) state.SkipWithError("the container did not open");
  }
  state.counters["file_bytes"] = static_cast<double>(fixture.strContainer.size());
  vReportBytes(state, fixture.strText.size());
}
BENCHMARK(BM_ContainerOpen)->Unit(benchmark::kMillisecond);

// The yardstick of the open: zlib's one-shot inflate of the same payload
// bytes plus one CRC-16 pass over the same container bytes.
void BM_ZlibInflatePlusCrc(benchmark::State& state) {
  TFixture& fixture = GetFixture();
  // The inflated payload should be the plain text, so its size plus a little room is enough; the
  // buffer is allocated once, outside the timing.
  String strOut(fixture.strText.size() + 64, '\0');
  for (auto _ : state) {
    // The last two bytes stay out of the pass, just as they are left out when the payload is
    // recovered.
    benchmark::DoNotOptimize(u16CountCRC16(reinterpret_cast<const std::uint8_t*>(fixture.strContainer.data()),
                                           fixture.strContainer.size() - 2, 0x1234, 0x1021, true, true, 0xEEEE));
    // uncompress reads the buffer's capacity from uSize and overwrites it with the inflated
    // length, so it must be set again before each call.
    uLongf uSize = strOut.size();
    if (uncompress(reinterpret_cast<Bytef*>(strOut.data()), &uSize,
                   reinterpret_cast<const Bytef*>(fixture.strPayload.data()), fixture.strPayload.size()) != Z_OK) {
      state.SkipWithError("zlib refused the payload");
    }
    benchmark::DoNotOptimize(strOut.data());
  }
  vReportBytes(state, fixture.strText.size());
}
BENCHMARK(BM_ZlibInflatePlusCrc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
