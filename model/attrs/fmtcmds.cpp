/*
 * Collects a format in the one shared g_pendingFormat and writes it to cells on request. The
 * setters replace its mask and value, a currency also fills the style part, and
 * RangeApplyPendingFormat changes the words first, the styles second and the row heights last. The
 * sheet-wide commands test the file's lock, begin an undo command, store the setting and repaint
 * if that succeeded. CellAutoFormat uses the pending format for currencies and so overwrites what
 * the setters had built up.
 */
#include "model/attrs/fmtcmds.h"

#include <cstring>
#include <string>

#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "model/numbers/intl.h"
#include "model/numbers/nflist.h"
#include "model/numbers/numfmt.h"
#include "model/views/rowfit.h"
#include "model/views/viewquery.h"

PendingFormat g_pendingFormat;

namespace {

char g_pendingLabelPrefix = '\'';

// Replaces mask and value whole, so the settings of two setters do not add up; the style part is
// left alone.
void Set(uint16_t mask, uint16_t value) {
    g_pendingFormat.mask = mask;
    g_pendingFormat.value = value;
    g_pendingFormat.defaultDecimals = 2;
    // The indicators and the link formats show the pending format.
    TaskRequest(kTaskClipFormats);
}

// A keep byte of 0xFF with value 0 leaves a style byte unchanged, so only byte 12 is replaced.
void CurrencyStyle(int currency) {
    std::memset(g_pendingFormat.styleKeep, 0xFF, kStyleRecordSize);
    std::memset(g_pendingFormat.styleValue, 0, kStyleRecordSize);
    g_pendingFormat.styleKeep[12] = 0;
    g_pendingFormat.styleValue[12] = static_cast<uint8_t>(currency);
    g_pendingFormat.stylePending = 1;
}

ErrCode SheetUnlocked(int sheet) {
    int file = FileOfSheet(sheet);
    return file >= 0 && FileIsLocked(static_cast<FileId>(file)) ? kErrFileSealed : kErrOk;
}

// A sheet-wide setting changes how every cell of the sheet looks.
ErrCode Relaid(ErrCode e) {
    if (e == kErrOk) ModelWindowsRepaint(kRepaintSheetViews, kRepaintInvalidate);
    return e;
}

}  // namespace

void PendingFormatSet(uint8_t code) { Set(0x107F, code & 0x7F); }
void PendingFormatReset() { Set(0x137F, 0x7F); }
void PendingNegativeSet(bool on) { Set(0x1100, on ? 0x100 : 0); }
void PendingParensSet(bool on) { Set(0x1200, on ? 0x200 : 0); }
void PendingProtectSet(bool protect) { Set(0x1080, protect ? 0x80 : 0); }

void PendingCurrencySet(int currency) {
    // Set comes first because it puts defaultDecimals back to 2, which the currency's own count
    // then replaces.
    Set(0x7F, 0x20);
    if (currency < 1 || currency > kCurrencyCount) currency = IntlDefaultCurrency();
    CurrencyStyle(currency);
    g_pendingFormat.defaultDecimals = static_cast<uint16_t>(CurrencyDecimals(currency));
}

// Puts the low four bits of a typed format into the pending one: value 0x20 with entry 0x23 gives
// 0x23. A mask without those bits gets all four, or they would have no effect.
void PendingFormatDecimals(uint32_t entryFormat) {
    g_pendingFormat.value = static_cast<uint16_t>((g_pendingFormat.value & ~0x0Fu) | (entryFormat & 0x0F));
    if ((g_pendingFormat.mask & 0x0F) == 0) g_pendingFormat.mask |= 0x0F;
}

// Bits 0 to 15 follow the mask, bits 16 to 23 stay, and the top byte becomes the pending currency
// or 0. Word 0x0005007F with mask 0x7F, value 0x22 and currency 3 pending gives 0x03050022.
uint32_t PendingFormatApplyWord(uint32_t word) {
    uint32_t low = (word & 0xFFFF & ~static_cast<uint32_t>(g_pendingFormat.mask)) |
                   (g_pendingFormat.value & g_pendingFormat.mask);
    uint32_t currency = g_pendingFormat.stylePending ? g_pendingFormat.styleValue[12] : 0;
    return (word & 0x00FF0000u) | low | currency << 24;
}

ErrCode RangeApplyPendingFormat(const RangeRecord& r) {
    PendingFormat& p = g_pendingFormat;
    UndoBeginCommand();
    ErrCode e = RangeSetAttrEx(r, p.mask, p.value, 1);
    // Codes 0x00 to 0x0F and the reset code 0x7F write currency 0 over an old one. The mask test
    // keeps a change such as 0x1100, whose value also has no 0x70 bits, from counting as fixed.
    bool fixed = (p.mask & 0x70) == 0x70 && (p.value & 0x7F) < 0x70 && (p.value & 0x70) == 0;
    if (fixed || (p.value & 0x7F) == 0x7F) CurrencyStyle(0);
    if (e == kErrOk && p.stylePending) e = RangeSetStyleEx(r, p.styleValue, p.styleKeep, 1);
    // Cleared after a failure too, so that the next command does not write this currency again.
    p.stylePending = 0;
    // A style that names another font changes what the rows need; rows with
    // an explicit height keep it.
    if (e == kErrOk) e = ModelFitRowHeights(r, 0, 1);
    return e;
}

void PendingLabelPrefixSet(char prefix) {
    if (prefix == '\'' || prefix == '^' || prefix == '"') g_pendingLabelPrefix = prefix;
}
char PendingLabelPrefix() { return g_pendingLabelPrefix; }

ErrCode GlobalFormatSet(int sheet) {
    if (ErrCode e = SheetUnlocked(sheet)) return e;
    UndoBeginCommand();
    const PendingFormat& p = g_pendingFormat;
    // Bit 0x1000 of the setters' masks is dropped here: 0x107F arrives as 0x7F.
    return Relaid(SheetDefaultSet(sheet, p.mask & 0x0FFF, p.value));
}

ErrCode GlobalLabelPrefixSet(int sheet, char prefix) {
    if (ErrCode e = SheetUnlocked(sheet)) return e;
    UndoBeginCommand();
    return Relaid(SheetLabelPrefixSet(sheet, prefix));
}

ErrCode GlobalZeroLabelSet(int sheet, const char* text) {
    if (ErrCode e = SheetUnlocked(sheet)) return e;
    std::string label = text ? text : "";
    auto isPrefix = [](TmbcsCode c) { return c == '"' || c == '\'' || c == '\\' || c == '^'; };
    char first = label.empty() ? 0 : label[0];
    int firstLen = TmbcsCharLenAt(label.c_str());
    TmbcsCode folded = firstLen >= 2 ? TmbcsUpperCode(TmbcsPeekChar(label.c_str())) : 0;
    if (firstLen >= 2 && isPrefix(folded)) {
        // The wide form of a prefix character stands for the prefix itself.
        label.replace(0, static_cast<size_t>(firstLen), 1, static_cast<char>(folded));
    } else if (!isPrefix(static_cast<uint8_t>(first))) {
        // Text without a prefix gets a quotation mark; an empty or null text becomes the mark
        // alone.
        label.insert(0, 1, '"');
    }
    // The prefix counts towards the limit, so 512 bytes given without one lose their last byte.
    if (label.size() > kZeroLabelMax) label.resize(kZeroLabelMax);
    UndoBeginCommand();
    return Relaid(SheetAttrTextSet(sheet, label.c_str()));
}

ErrCode GlobalZeroBlank(int sheet) { return GlobalZeroLabelSet(sheet, "\""); }

ErrCode GlobalZeroOff(int sheet) {
    if (ErrCode e = SheetUnlocked(sheet)) return e;
    UndoBeginCommand();
    return Relaid(SheetAttrTextSet(sheet, nullptr));
}

int GlobalZeroLabelGet(int sheet, char* out, int size) {
    // Without a buffer the caller asks only for the label's length.
    char whole[kZeroLabelMax + 2];
    if (out == nullptr || size <= 0) {
        out = whole;
        size = sizeof whole;
    }
    if (!SheetAttrTextGet(sheet, out, size)) return 0;
    return static_cast<int>(std::strlen(out));
}

ErrCode GlobalNegativeSet(bool minus) {
    if (ErrCode e = SheetUnlocked(ModelPaneCurrentSheet())) return e;
    UndoBeginCommand();
    return Relaid(IntlNegativeStyleSet(minus ? 0 : 1));
}

ErrCode GlobalCurrencyStringSet(bool prefix, const char* text) {
    if (ErrCode e = SheetUnlocked(ModelPaneCurrentSheet())) return e;
    UndoBeginCommand();
    int len = text ? static_cast<int>(std::strlen(text)) : 0;
    return Relaid(IntlCurrencyStringSet(text, len, prefix ? 1 : 0));
}

void DefaultSheetFormatSet(uint16_t maskLow, uint16_t valueLow, uint16_t maskHigh, uint16_t valueHigh,
                           bool keepExisting) {
    AttrWord old = DefaultSheetWord();
    uint32_t mask = static_cast<uint32_t>(maskHigh) << 16 | maskLow;
    uint32_t value = static_cast<uint32_t>(valueHigh) << 16 | valueLow;
    AttrWord neu = (old & ~mask) | (value & mask);
    if (neu == old) return;
    if (!keepExisting) {
        // Must run before the new word is set: sheets still on the shared record would change with
        // it.
        int last = SheetLastInUse();
        for (int s = 0; s <= last && s <= 255; ++s)
            if (SheetUsesDefaultRecord(s)) SheetOwnCopy(s);
    }
    DefaultSheetWordSet(neu);
}

ErrCode CellAutoFormat(int currency, uint32_t entryFormat, CellAddr a) {
    AttrWord w = CellAttrWordGet(a);
    uint8_t code = w & 0x7F;
    // 0x7F defers to the sheet default, so such a cell is automatic when that default is 0x7E.
    bool automatic = code == 0x7E || (code == 0x7F && (SheetAttrDefault(AddrSheet(a)) & 0x7F) == 0x7E);
    if (!automatic) return kErrOk;
    uint8_t fmt = entryFormat & 0x7F;
    if (fmt < 0x70 && (fmt & 0x70) == 0x20) {
        // The currency number lives in the style, not in the format code, so codes 0x20 to 0x2F go
        // through the pending format and a range of one cell.
        PendingCurrencySet(currency);
        PendingFormatDecimals(fmt);
        return RangeApplyPendingFormat(RangeMake(a, a));
    }
    AttrWord raw = CellAttrRawGet(a);
    return CellAttrSet(a, (raw & ~0x7Fu) | fmt);
}

ErrCode FormatsStartup() {
    if (ErrCode e = AttrInit(IniGetInt(kCfgSection, "AUTO_FORMAT", 0) != 0)) return e;
    NumFmtLongYearSet(IniGetInt("NFORMAT", "LONG_YEAR", 0) != 0);
    IntlConfigHandlersInstall();
    return kErrOk;
}

void FormatsShutdown() {
    CurrencySaveModified();
    NumFmtListFree();
    AttrTerm();
    StylePoolsReset();
}
