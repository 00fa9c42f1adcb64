/*
 * Turns each prompt into a request block, passes it to FmtHostRequest and reads the result out of
 * the host's answer block. RequestHead fills the common fields and each prompt adds its own;
 * AnswerHold then releases the answer on whichever return path is taken, so texts and corners are
 * copied out before that. The prompt and default texts stay in FarText copies until the function
 * returns. The text prompt also shares g_textDefault with its completion routine, so that string
 * must be set before the request is made.
 */
#include "display/host/prompts.h"

#include <cstring>
#include <string>

#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "core/app/hooks.h"
#include "core/app/errors.h"
#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "display/host/hoststate.h"
#include "display/layer/fmtmodule.h"
#include "display/props/setter.h"
#include "model/attrs/attrs.h"

namespace {

// The prompt layer's event around dropping the selection's highlight.
constexpr uint16_t kEventHighlightClear = 576;

constexpr size_t kAnswerTextMax = 512;

// The starting text of the running text prompt, for its completion routine.
std::string g_textDefault;

// A text the host reads by far address: a pooled copy that lives as long
// as the request.
class FarText {
public:
    // A null text or a failed allocation leaves the block null, and Far then answers 0, the same
    // value as for no text.
    explicit FarText(const char* text) {
        if (text == nullptr) return;
        bytes_ = static_cast<uint32_t>(std::strlen(text) + 1);
        block_ = static_cast<char*>(MemAlloc(bytes_));
        if (block_ != nullptr) std::memcpy(block_, text, bytes_);
    }
    ~FarText() {
        if (block_ != nullptr) MemFree(block_, bytes_);
    }
    // The destructor frees the block, so a copied object would free it twice.
    FarText(const FarText&) = delete;
    FarText& operator=(const FarText&) = delete;
    uint32_t Far() const { return block_ != nullptr ? MemFarOf(block_) : 0; }

private:
    char* block_ = nullptr;
    uint32_t bytes_ = 0;
};

void RequestHead(uint8_t* block, uint16_t code, uint32_t promptFar) {
    // Zeroing comes first because a prompt writes only its own fields; whatever it leaves out
    // reaches the host as 0.
    std::memset(block, 0, kFmtRequestBytes);
    AbiPutU16(block + FmtRequest::kCode, code);
    AbiPutU32(block + FmtRequest::kAnswer, 0);
    AbiPutU32(block + FmtRequest::kPrompt, promptFar);
    block[14] = 1;
    block[15] = 0;
    AbiPutU16(block + FmtRequest::kWidth, FmtHost().screenWidth);
}

// Releases the host's answer block when it goes out of scope.
struct AnswerHold {
    const uint8_t* answer;
    ~AnswerHold() {
        if (answer != nullptr) FmtPromptAnswerRelease();
    }
};

// The answer's text (at most kAnswerTextMax bytes; a text that runs to
// the end of its block is cut there); false when it names no memory.
bool AnswerText(const uint8_t* answer, std::string* out) {
    out->clear();
    AddinFar far = AbiGetU32(answer + FmtAnswer::kValue);
    if (far == 0) return false;
    for (uint16_t i = 0; i < kAnswerTextMax; ++i) {
        // Asking for i + 1 bytes makes only the bytes up to the current one have to be readable.
        // With "abc" at the very end of its block and no zero, the request for 4 bytes fails at i
        // = 3 and "abc" is kept; a failure at i = 0 means no text at all.
        const uint8_t* p = AddinFarBytes(far, static_cast<uint16_t>(i + 1));
        if (p == nullptr) return i > 0;
        if (p[i] == 0) return true;
        out->push_back(static_cast<char>(p[i]));
    }
    return true;
}

// The file-name part of a path starts after its last separator.
const char* FileNamePart(const std::string& path) {
    // Looking only behind the separator keeps a dot in a directory from passing for an extension:
    // "C:\a.b\sheet" gives "sheet", which has none.
    size_t at = path.find_last_of("\\/:");
    return path.c_str() + (at == std::string::npos ? 0 : at + 1);
}

}  // namespace

char* FmtPromptFileName(const char* prompt, uint32_t, char* out, size_t outBytes, const char* defaultText) {
    if (out == nullptr || outBytes == 0) return nullptr;
    // An empty default stands in for null because defaultText[0] is read further down.
    if (defaultText == nullptr) defaultText = "";
    FarText promptFar(prompt);
    FarText defaultFar(defaultText);
    uint8_t block[kFmtRequestBytes];
    RequestHead(block, kFmtRequestFileName, promptFar.Far());
    AbiPutU32(block + FmtRequest::kDefault, defaultFar.Far());
    block[22] = 1;
    AnswerHold hold{FmtHostRequest(block)};
    std::string name;
    if (hold.answer == nullptr || AbiGetU16(hold.answer + FmtAnswer::kStatus) != 0 ||
        !AnswerText(hold.answer, &name)) {
        return nullptr;
    }
    // "report" becomes "report.fmt" with either "fmt" or ".fmt" as the default; with an empty
    // default the name stays as answered.
    if (std::strchr(FileNamePart(name), '.') == nullptr && defaultText[0] != 0) {
        if (defaultText[0] != '.') name += '.';
        name += defaultText;
    }
    // The answer with its extension must fit the caller's buffer whole: a
    // cut name would name another file.
    if (name.size() + 1 > outBytes) {
        ErrReport(kErrFileNameLong);
        return nullptr;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    return out;
}

uint32_t FmtPromptAnswerDefault(const uint8_t* args, uint16_t bytes) {
    // The arguments start with the 4-byte far address of the buffer to fill; with fewer bytes
    // there is no address to read.
    if (args == nullptr || bytes < 4) return 0;
    AddinFar far = AbiGetU32(args);
    // The prompt's buffer takes the text and its terminator.
    uint16_t n = static_cast<uint16_t>(g_textDefault.size() + 1);
    uint8_t* p = AddinFarBytes(far, n);
    if (p == nullptr) return 0;
    std::memcpy(p, g_textDefault.c_str(), n);
    return 0;
}

// The buffer out is read for the default before it is written, and it keeps its old text when the
// prompt is cancelled.
char* FmtPromptText(int useDefault, uint16_t maxLength, const char* prompt, char* out) {
    if (out == nullptr) return nullptr;
    // Only the low byte of useDefault counts, so 0x100 means no default. strnlen stops at
    // maxLength, so a longer text in out is cut to what the prompt accepts.
    g_textDefault = (useDefault & 0xFF) != 0 ? std::string(out, strnlen(out, maxLength)) : std::string();
    FarText promptFar(prompt);
    uint8_t block[kFmtRequestBytes];
    RequestHead(block, kFmtRequestText, promptFar.Far());
    AbiPutU16(block + FmtRequest::kMaxLength, maxLength);
    AbiPutU32(block + FmtRequest::kCompletion, AddinRoutineHandle(0, FmtPromptAnswerDefault));
    block[24] = 0;
    block[25] = 5;
    AnswerHold hold{FmtHostRequest(block)};
    std::string text;
    if (hold.answer == nullptr || AbiGetU16(hold.answer + FmtAnswer::kStatus) != 0 ||
        !AnswerText(hold.answer, &text)) {
        return nullptr;
    }
    // The host's answer may be longer than was asked for; cutting it keeps the text and its
    // terminator within maxLength + 1 bytes.
    if (text.size() > maxLength) text.resize(maxLength);
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

uint16_t FmtPromptKey() {
    uint8_t block[kFmtRequestBytes];
    RequestHead(block, kFmtRequestKey, 0);
    AbiPutU16(block + FmtRequest::kKeyFlags, (FmtDisplayOptionByte(1) & 0x10) ? 111 : 103);
    AnswerHold hold{FmtHostRequest(block)};
    FmtHostState& s = FmtHost();
    // Cleared before the null check, so a cancel from an earlier key prompt does not survive a
    // request that got no answer.
    s.keyCancelled = 0;
    if (hold.answer == nullptr) return 0;
    // The status is compared as a signed number: -2 arrives as 0xFFFE and would not equal
    // kFmtAnswerKeyCancelled if left unsigned.
    int16_t status = static_cast<int16_t>(AbiGetU16(hold.answer + FmtAnswer::kStatus));
    s.keyCancelled = status == kFmtAnswerKeyCancelled ? 1 : 0;
    return AbiGetU16(hold.answer + FmtAnswer::kValue);
}

// The range is input and output: its corners are read for the default, then overwritten by the
// answer. A cancelled prompt leaves it unchanged, but a failed check returns -1 with the answered
// range already stored.
int FmtRequestSelection(uint16_t defaultMode, uint16_t options, const char* prompt, RangeRecord* range) {
    if (range == nullptr) return -1;
    FmtHostState& s = FmtHost();
    FarText promptFar(prompt);
    uint8_t block[kFmtRequestBytes];
    RequestHead(block, kFmtRequestRange, promptFar.Far());
    // The count goes up on each request and is not lowered here; the menu key filter sets it back
    // to 0.
    ++s.nestedPrompts;
    // A prompt inside another one starts from no selection, unless a
    // command sequence chose it.
    if (s.nestedPrompts > 1 && s.commandSequenceRunning != nullptr && s.commandSequenceRunning() == 0) {
        // As the prompt layer drops a highlight: a listener of the event
        // may do it instead.
        uint16_t answer = EventBeforeBit(kEventHighlightClear) ? EventNotify(kEventHighlightClear) : 0;
        // An answer of 1 means a listener has cleared the highlight itself. The event after it is
        // posted in both cases.
        if (answer != 1) SelectionClearHook();
        if (EventAfterBit(kEventHighlightClear)) EventNotifyPost(kEventHighlightClear, 0);
    }
    CellAddr start = kAddrNone, end = kAddrNone;
    uint8_t offer = 0;
    // With a range given, mode 0x0100 sends its corners with option 8, mode 0x0001 sends the
    // pointer's cell with option 8, and mode 0 sends the pointer's cell without the option.
    // Without a range both corners stay kAddrNone.
    if (range->start != kAddrNone) {
        offer = defaultMode != 0 ? 8 : 0;
        if ((defaultMode >> 8) != 0) {
            start = range->start;
            end = range->end;
        } else {
            start = end = AddrMake(static_cast<uint32_t>(PointerColumn()), static_cast<uint32_t>(PointerRow()),
                                   static_cast<uint32_t>(PointerSheet()));
        }
    }
    AbiPutU32(block + FmtRequest::kRangeStart, start);
    AbiPutU32(block + FmtRequest::kRangeEnd, end);
    block[FmtRequest::kRangeOptions] = offer;
    AnswerHold hold{FmtHostRequest(block)};
    if (hold.answer == nullptr || AbiGetU16(hold.answer + FmtAnswer::kStatus) != 0) return -1;
    *range = RangeMake(AbiGetU32(hold.answer + FmtAnswer::kRangeStart), AbiGetU32(hold.answer + FmtAnswer::kRangeEnd));
    auto fail = [](ErrCode code) {
        ErrReportText(code, nullptr, 0);
        return -1;
    };
    if (range->start == kAddrNone || range->end == kAddrNone) return fail(kErrInputNotShown);
    int firstSheet = AddrSheet(range->start), lastSheet = AddrSheet(range->end);
    if (!(options & 0x02)) {
        int first = 0, last = -1;
        FileId file = FileCurrent();
        // Overlapping the file's sheets is enough: with a file on sheets 4 to 9, an answer on 2 to
        // 5 passes and one on 0 to 3 fails.
        if (file < 0 || !FileSheetRange(file, &first, &last) || lastSheet < first || firstSheet > last) {
            return fail(kErrInputNotShown);
        }
    }
    if (!(options & 0x08)) {
        // The lock is looked up through the first sheet alone, and a sheet that belongs to no file
        // skips the check.
        FileId file = FileOfSheet(firstSheet);
        if (file >= 0 && FileIsLocked(file)) return fail(kErrFileSealed);
    }
    // A single cell is accepted even when protected; only a larger range is checked.
    if (!(options & 0x04) && range->start != range->end && RangeCheckProtected(*range) != kErrOk) {
        return fail(kErrNoUnprotectedCell);
    }
    return 0;
}
