/*
 * Finds how a companion record type is read or written, and moves the records that are just one or
 * two bytes of a setting. One list of bindings is spread, on the first lookup, over two arrays
 * indexed by type, and both lookups answer pointers into them. The lookups do not test a row's
 * mask, so that is left to the caller, as is the choice between the named routine and the direct
 * path. The direct functions fetch the setting's address through the row and pass its bytes
 * through a small buffer, where a character may be converted.
 */
#include "files/companion/tables.h"

#include <array>
#include <cstring>

#include "core/text/tmbcs.h"
#include "files/companion/layerrecs.h"
#include "files/companion/records.h"
#include "print/fmtfile.h"

namespace {

constexpr int kFirst = 128;
// Covers types 128 to 209. The constructor of Tables indexes with type - kFirst and checks
// nothing, so a new binding must stay in this range; the highest now, 208, lands at index 80.
constexpr int kRows = 82;

// Bound as a function rather than an address, so the setting is looked up at every read or write
// and not when the tables are built.
uint8_t* Setting150() { return FmtGlobalSettingByte(150); }
uint8_t* Setting153() { return FmtGlobalSettingByte(153); }
uint8_t* Setting163() { return FmtGlobalSettingByte(163); }

struct Bind {
    int type;
    uint16_t mask;
    FmtRecordFn reader;
    // Null with a null direct too means the type is read but has no write row, as for 179 or 196.
    FmtRecordFn writer;
    uint8_t* (*direct)();
    // Size of a direct row, at most 2, because both direct functions use two-byte buffers.
    int bytes;
};

// clang-format off
constexpr Bind kBinds[] = {
    {142, kFmtGroupView, FmtReadViewSetting, FmtWriteViewSettings, nullptr, 0},
    {147, kFmtGroupView, FmtReadViewSetting, FmtWriteViewSettings, nullptr, 0},
    {150, kFmtGroupSettings, nullptr, nullptr, Setting150, 1},
    {151, kFmtGroupView, FmtReadViewSetting, FmtWriteViewSettings, nullptr, 0},
    {152, kFmtGroupView, FmtReadViewSetting, FmtWriteViewSettings, nullptr, 0},
    {153, kFmtGroupSettings, nullptr, nullptr, Setting153, 1},
    {154, kFmtGroupView, FmtReadViewSetting, FmtWriteViewSettings, nullptr, 0},
    {155, kFmtGroupView, FmtReadViewSetting, FmtWriteViewSettings, nullptr, 0},
    {156, kFmtGroupView, FmtReadViewSetting, FmtWriteViewSettings, nullptr, 0},
    {163, kFmtGroupSettings, nullptr, nullptr, Setting163, 1},
    {174, kFmtGroupFonts, FmtReadFontName, FmtWriteFontNames, nullptr, 0},
    {175, kFmtGroupFonts, FmtReadFontWords, FmtWriteFontWords, nullptr, 0},
    {176, kFmtGroupFonts, FmtReadFontWords, FmtWriteFontWords, nullptr, 0},
    {177, kFmtGroupFonts, FmtReadFontWords, FmtWriteFontWords, nullptr, 0},
    {178, kFmtGroupStyles | kFmtGroupCells, FmtReadAttrTable, FmtWriteAttrTable, nullptr, 0},
    {179, kFmtGroupCells, FmtReadAttrBlock, nullptr, nullptr, 0},
    {181, kFmtGroupCells, FmtReadAttrBlock, FmtWriteAttrBlocks, nullptr, 0},
    {182, kFmtGroupStyles, FmtReadHeld, FmtWriteHeld, nullptr, 0},
    {183, kFmtGroupGraphics, FmtReadGraphic, FmtWriteGraphics, nullptr, 0},
    {184, kFmtGroupGlobal, nullptr, nullptr, FmtGlobalSettingWord, 2},
    {185, kFmtGroupPage, FmtReadPageLayout, FmtWritePageLayout, nullptr, 0},
    {186, kFmtGroupPage, FmtReadPageText, FmtWritePageText, nullptr, 0},
    {187, kFmtGroupPage, FmtReadPageText, FmtWritePageText, nullptr, 0},
    {188, kFmtGroupStyles, FmtReadNamedStyles, FmtWriteNamedStyles, nullptr, 0},
    {191, kFmtGroupGraphics, FmtReadGraphicPart, nullptr, nullptr, 0},
    {192, kFmtGroupGraphics, FmtReadGraphicPart, nullptr, nullptr, 0},
    {193, kFmtGroupGraphics, FmtReadGraphicPart, nullptr, nullptr, 0},
    {194, kFmtGroupGraphics, FmtReadGraphicPart, nullptr, nullptr, 0},
    {195, kFmtGroupCells, FmtReadSheetStart, FmtWriteSheetAttrs, nullptr, 0},
    {196, kFmtGroupCells, FmtReadRowHint, nullptr, nullptr, 0},
    {197, kFmtGroupCells, FmtReadAttrRow, nullptr, nullptr, 0},
    {198, kFmtGroupPage, FmtReadPrintRange, nullptr, nullptr, 0},
    {201, kFmtGroupView, FmtReadDrawnSheet, FmtWriteDrawn, nullptr, 0},
    {202, kFmtGroupView, FmtReadDrawn, nullptr, nullptr, 0},
    {203, kFmtGroupView, FmtReadGroupMembers, nullptr, nullptr, 0},
    {204, kFmtGroupView, FmtReadDrawnPosition, nullptr, nullptr, 0},
    {205, kFmtGroupView, FmtReadViewSetting, FmtWriteViewSettings, nullptr, 0},
    {206, kFmtGroupView, FmtReadViewSetting, FmtWriteViewSettings, nullptr, 0},
    {207, kFmtGroupView, FmtReadViewSetting, FmtWriteViewSettings, nullptr, 0},
    {208, kFmtGroupView, FmtReadViewSetting, FmtWriteViewSettings, nullptr, 0},
};
// clang-format on

struct Tables {
    // Value-initialised, so a type without a binding keeps null pointers, which is what the
    // lookups test for.
    std::array<FmtReadRow, kRows> read{};
    std::array<FmtWriteRow, kRows> write{};
    Tables() {
        for (const Bind& b : kBinds) {
            FmtReadRow& r = read[b.type - kFirst];
            r.mask = b.mask;
            r.reader = b.reader;
            r.direct = b.direct;
            r.bytes = b.bytes;
            // Without this test a read-only type would still be harmless to look up, but its write
            // row would carry a mask with nothing to call.
            if (b.writer == nullptr && b.direct == nullptr) continue;
            FmtWriteRow& w = write[b.type - kFirst];
            w.mask = b.mask;
            w.writer = b.writer;
            w.direct = b.direct;
            w.bytes = b.bytes;
        }
    }
};

const Tables& T() {
    // Built once, at the first lookup, and never changed afterwards, so row pointers handed out
    // stay valid while the program runs.
    static const Tables t;
    return t;
}

// The one-byte settings are characters of the file's set outside a
// container.
bool SettingConverted(const uint16_t mask) { return mask == kFmtGroupSettings && !FmtIo().container; }

}  // namespace

const FmtReadRow* FmtReadRowOf(int type) {
    if (type < kFirst || type >= kFirst + kRows) return nullptr;
    const FmtReadRow& r = T().read[type - kFirst];
    // A type inside the range can still be unbound: 128 gives index 0, whose row has neither
    // pointer, and so answers null.
    return r.reader != nullptr || r.direct != nullptr ? &r : nullptr;
}

const FmtWriteRow* FmtWriteRowOf(int type) {
    if (type < kFirst || type >= kFirst + kRows) return nullptr;
    const FmtWriteRow& w = T().write[type - kFirst];
    return w.writer != nullptr || w.direct != nullptr ? &w : nullptr;
}

// Needs a row whose direct is set, since it is called without a test. Answers 0 even when the
// setting is left alone; only a short read is reported as damage.
int FmtReadDirect(const FmtReadRow& row, int length) {
    uint8_t* target = row.direct();
    if (target == nullptr || length != row.bytes) {
        // A record of another size is passed over whole, so that the next read starts at the
        // following record.
        FmtFileSkip(length);
        return 0;
    }
    uint8_t b[2] = {};
    // Reading into the buffer first keeps the setting unchanged when the file ends early.
    if (FmtFileRead(b, row.bytes) != row.bytes) return kFmtDamaged;
    if (SettingConverted(row.mask)) {
        const char in[2] = {static_cast<char>(b[0]), 0};
        char out[4] = {};
        TmbcsFromSet(kTmbcsSetWindows, in, out, sizeof out);
        // A character the setting's one byte cannot hold leaves it as it was.
        if (out[0] == 0 && b[0] != 0) return 0;
        // One file character may become several bytes in the program's set, and storing the first
        // alone would leave a broken character. A zero byte passes both tests and is stored as
        // zero.
        if (out[0] != 0 && out[1] != 0) return 0;
        b[0] = static_cast<uint8_t>(out[0]);
    }
    std::memcpy(target, b, row.bytes);
    return 0;
}

void FmtWriteDirect(const FmtWriteRow& row, int type) {
    const uint8_t* source = row.direct();
    // With no setting to take the bytes from, no record is written at all.
    if (source == nullptr) return;
    uint8_t b[2] = {};
    std::memcpy(b, source, row.bytes);
    if (SettingConverted(row.mask)) {
        const char in[2] = {static_cast<char>(b[0]), 0};
        char out[4] = {};
        TmbcsToSet(kTmbcsSetWindows, in, out, sizeof out);
        b[0] = static_cast<uint8_t>(out[0]);
    }
    // The length written is row.bytes, the same length that FmtReadDirect insists on.
    FmtRecordWrite(type, b, row.bytes);
}
