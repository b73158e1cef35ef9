// Byte string and stream buffer operations with arbitrary positions and
// counts, checked against a plain string doing what each operation
// promises. The input is a script: an operation byte, then two 32-bit
// arguments (little-endian); appends take their bytes from the script.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/StreamBuffer.h"
#include "foundation/ValueString.h"

namespace {

// Deals out the fuzz input front to back. nAt_ never passes nSize_, so the count of bytes left
// cannot wrap.
class TScript {
 public:
  TScript(const std::uint8_t* pu8Data, std::size_t nSize) : pu8Data_(pu8Data), nSize_(nSize) {}
  bool bDone() const { return nAt_ >= nSize_; }
  // Zeros past the end complete an operation whose arguments are cut short, and the calling loop
  // then stops.
  std::uint8_t u8Next() { return bDone() ? 0 : pu8Data_[nAt_++]; }
  std::uint32_t u32Next() {
    std::uint32_t u32Value = 0;
    for (int i = 0; i < 4; ++i) u32Value |= std::uint32_t{u8Next()} << (8 * i);
    return u32Value;
  }
  // Small counts now and then, so that short ranges are tried as often as huge ones.
  std::uint32_t u32NextArgument() {
    // The lowest bit picks the range and is then shifted out: 35 gives 17, while 34 gives 17 % 16
    // = 1. The largest argument is 2^31 - 1.
    const std::uint32_t u32Value = u32Next();
    return (u32Value & 1) != 0 ? u32Value >> 1 : (u32Value >> 1) % 16;
  }
  String strNextBytes(std::uint32_t u32Count) {
    // Takes at most 63 bytes and no more than are left; a count of 70 asks for 6.
    const std::size_t nTaken = std::min<std::size_t>(u32Count % 64, nSize_ - nAt_);
    const String strBytes(reinterpret_cast<const char*>(pu8Data_) + nAt_, nTaken);
    nAt_ += nTaken;
    return strBytes;
  }

 private:
  const std::uint8_t* pu8Data_;
  std::size_t nSize_;
  std::size_t nAt_ = 0;
};

// What a 1-based (start, count) range covers of a text of szSize bytes.
std::size_t szCovered(std::size_t szSize, std::uint32_t u32Start, std::uint32_t u32Count) {
  // Ruling out start 0 here keeps u32Start - 1 from wrapping below. Ten bytes with start 8 and
  // count 5 cover 3.
  if (u32Start == 0 || u32Start > szSize) return 0;
  return std::min<std::size_t>(u32Count, szSize - (u32Start - 1));
}

// Aborts instead of using assert, so the checks also hold in builds with NDEBUG; libFuzzer reports
// the abort as a crash.
void vCheck(bool bHolds) {
  if (!bHolds) std::abort();
}

// Applies each operation to the byte string and to strModel, then compares the two. Both arguments
// are drawn before the switch, also for operations that ignore them, so they always take the same
// eight bytes of the script.
void vValueString(TScript& script) {
  TValueString vstrData;
  String strModel;
  while (!script.bDone()) {
    const std::uint8_t u8Op = script.u8Next() % 8;
    const std::uint32_t u32A = script.u32NextArgument();
    const std::uint32_t u32B = script.u32NextArgument();
    // Measured before the operation changes the model; the cases below rely on the old size.
    const std::size_t szTaken = szCovered(strModel.size(), u32A, u32B);
    switch (u8Op) {
      case 0: {
        const String strBytes = script.strNextBytes(u32A);
        vstrData.vAppend(strBytes);
        strModel += strBytes;
        break;
      }
      case 1:
        // The model's substr is called only for a covered range, since start 0 would wrap to a
        // huge offset and make it throw.
        vCheck(vstrData.vstrSubString(u32A, u32B).strGetString() ==
               (szTaken == 0 ? String() : strModel.substr(u32A - 1, szTaken)));
        break;
      case 2:
        vstrData.vDelete(u32A, u32B);
        if (szTaken > 0) strModel.erase(u32A - 1, szTaken);
        break;
      case 3: {
        const std::uint32_t u32Extra = script.u32NextArgument();
        const String strCut = vstrData.vstrCut(u32A, u32B, u32Extra).strGetString();
        // A cut that takes nothing must not drop the extra bytes either, so the model stays as it
        // is.
        if (szTaken == 0) {
          vCheck(strCut.empty());
          break;
        }
        vCheck(strCut == strModel.substr(u32A - 1, szTaken));
        strModel.erase(u32A - 1, szTaken);
        // The extra range is measured on the shortened model. Arguments 2, 2, 1 turn "ABCDE" into
        // "ADE" and then "AE"; if the first erase reached the end, nothing more goes.
        strModel.erase(std::min<std::size_t>(u32A - 1, strModel.size()),
                       szCovered(strModel.size(), u32A, u32Extra));
        break;
      }
      case 4: {
        // The first argument serves as a 0-based index and the second as a 1-based position, so
        // both limits are tested.
        const std::uint8_t* pu8Byte = vstrData.pu8GetByteByIndex(u32A);
        vCheck((pu8Byte != nullptr) == (u32A < strModel.size()));
        if (pu8Byte != nullptr) vCheck(*pu8Byte == static_cast<std::uint8_t>(strModel[u32A]));
        vCheck((vstrData.pu8GetByteByPosition(u32B) != nullptr) == (u32B >= 1 && u32B <= strModel.size()));
        break;
      }
      case 5: {
        std::uint32_t u32Expected = 0;
        if (strModel.size() <= 4) {
          for (char c : strModel) u32Expected = u32Expected * 256 + static_cast<std::uint8_t>(c);
        }
        vCheck(vstrData.u32GetValue() == u32Expected);
        break;
      }
      case 6: {
        // Self-assignment goes through a reference; the checks after the switch require the
        // contents to survive it.
        const TValueString& vstrSame = vstrData;
        vstrData = vstrSame;
        break;
      }
      default: {
        const TValueString vstrCopy(vstrData);
        vCheck(vstrCopy.strGetString() == strModel);
        break;
      }
    }
    vCheck(vstrData.strGetString() == strModel);
    vCheck(vstrData.u32GetLength() == strModel.size());
  }
}

// The same scheme for the stream buffer, with the expected range text taken from the model before
// anything is deleted.
void vStreamBuffer(TScript& script) {
  TStreamBuffer buffer;
  String strModel;
  while (!script.bDone()) {
    const std::uint8_t u8Op = script.u8Next() % 7;
    const std::uint32_t u32A = script.u32NextArgument();
    const std::uint32_t u32B = script.u32NextArgument();
    const std::size_t szTaken = szCovered(strModel.size(), u32A, u32B);
    const String strRange = szTaken == 0 ? String() : strModel.substr(u32A - 1, szTaken);
    switch (u8Op) {
      case 0: {
        const String strBytes = script.strNextBytes(u32A);
        buffer.vWriteString(strBytes);
        strModel += strBytes;
        break;
      }
      case 1:
        vCheck(buffer.strRead(u32A, u32B) == strRange);
        break;
      case 2:
        buffer.vDelete(u32A, u32B);
        if (szTaken > 0) strModel.erase(u32A - 1, szTaken);
        break;
      case 3:
        vCheck(buffer.strExtract(u32A, u32B) == strRange);
        if (szTaken > 0) strModel.erase(u32A - 1, szTaken);
        break;
      case 4:
        vCheck(buffer.u8GetByte(u32A) == (u32A < strModel.size() ? static_cast<std::uint8_t>(strModel[u32A]) : 0));
        break;
      case 5: {
        char acRead[64];
        // The seek offset is 0-based, unlike the starts of the range operations. With 10 bytes,
        // offset 8 and 5 wanted, 2 must come back.
        buffer.vSeek(u32A);
        const std::uint32_t u32Wanted = u32B % sizeof acRead;
        const std::uint32_t u32Got = buffer.u32Read(acRead, u32Wanted);
        const std::size_t szExpected =
            u32A >= strModel.size() ? 0 : std::min<std::size_t>(u32Wanted, strModel.size() - u32A);
        // The count is checked first, so that the comparison below stays within the model and the
        // filled part of acRead.
        vCheck(u32Got == szExpected);
        vCheck(std::memcmp(acRead, strModel.data() + std::min<std::size_t>(u32A, strModel.size()), u32Got) == 0);
        break;
      }
      default:
        // The buffer is its own source here, so its contents must double exactly even while it
        // grows.
        buffer.vWriteBuffer(buffer);
        strModel += strModel;
        break;
    }
    vCheck(buffer.strGetString() == strModel);
    vCheck(buffer.u32GetSize() == strModel.size());
    // Doubling may grow the buffer fast; keep each run small.
    if (strModel.size() > 100000) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pu8Data, std::size_t nSize) {
  // The first byte chooses the class under test, even for the byte string and odd for the stream
  // buffer, so an empty input has nothing to run.
  if (nSize == 0) return 0;
  TScript script(pu8Data + 1, nSize - 1);
  if (pu8Data[0] % 2 == 0) {
    vValueString(script);
  } else {
    vStreamBuffer(script);
  }
  return 0;
}
