/*
 * Turns a font number, style and size into a GDI font with measured widths, and keeps these fonts
 * per target for the next request. A request goes from the layer's font record through the face
 * mapping (profile list, printer names, TrueType mode) to FmtFontMake, which searches the target's
 * cache before it creates and measures. Target, zoom and point scale are shared state:
 * FmtFontTargetSet and FmtZoomSet must run before FmtFontCached for their values to count. A
 * change of a font's face or size records undo first, then refreshes the display's fonts.
 */
#include "print/fontmap.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/app/config.h"
#include "display/device/device.h"
#include "display/host/redisplay.h"
#include "display/layer/fmtmodule.h"
#include "display/paint/paintctx.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/layer.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/profile.h"
#include "print/fmtundo.h"
#include "print/printclass.h"
#include "print/printjob.h"

namespace {

constexpr ErrCode kErrValueRefused = 9324;
// Each target keeps this many fonts; the oldest goes first.
constexpr size_t kCacheMax = 48;
// Sizes are in tenths of a pixel here; FmtFontMake raises smaller requests to this, 3 pixels.
constexpr int kMinSizeTenths = 30;

// a x b / c rounded to nearest with an exact half toward zero; 0x7FFF when
// c is 0 or the quotient does not fit 16 bits.
int ScaleHalfDown(int a, int b, int c) {
    if (c == 0) return 0x7FFF;
    int64_t p = int64_t{a} * b;
    int64_t q = p / c, r = p % c;
    // The quotient is truncated, then moved one away from zero when the remainder passes half: 5 x
    // 1 / 3 gives 1 remainder 2 and so 2, while in 5 x 1 / 2 the remainder is exactly half and the
    // result stays 2.
    int64_t half = std::llabs(c) / 2;
    if (std::llabs(r) > half) q += (p < 0) != (c < 0) ? -1 : 1;
    if (q < -32768 || q > 32767) return 0x7FFF;
    return static_cast<int>(q);
}

void CopyFace(char* out, const char* in) {
    std::memset(out, 0, 32);
    if (in != nullptr) std::memcpy(out, in, strnlen(in, 31));
}

bool Same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool IsSymbolFace(const char* face) { return Same(face, "Wingdings") || Same(face, "ITC Zapf Dingbats"); }

// ---- targets and scales ----
struct TargetState {
    int target = FmtFontTarget::kScreen;
    HDC dc = 0;
    int pixelsPerInch = 96;
    // When set, FmtScaleToDevice and FmtScaleFromDevice take values as points at pointResolution
    // instead of scaling by zoom.
    bool pointScale = false;
    int pointResolution = 96;
    int zoom = 100;
    bool sample = false;
    int sampleZoom = 100;
    int sampleSaved = 0;
};
TargetState g_state;

// ---- the caches ----
struct Cache {
    // In the order made, oldest first. The pointers keep each entry at its address when the vector
    // moves, since callers are given these addresses.
    std::vector<std::unique_ptr<FontCacheEntry>> entries;
    const FontCacheEntry* last = nullptr;
};
Cache g_cache[4];   // by target; 0 unused
std::unique_ptr<FontCacheEntry> g_stock[2];

// Deletes the GDI font only when this module created it; a stock font belongs to the system. The
// entry's memory is left to its owner.
void EntryFree(FontCacheEntry* e) {
    if (e != nullptr && e->created && e->font != 0) DeleteObject(e->font);
}

// ---- [FontMapping] ----
struct Mapping {
    bool loaded = false;
    bool tried = false;   // read once, found or not
    std::vector<char> keys;
    std::vector<char> values;
    int ttMode = 0;
    bool ttRead = false;
};
Mapping g_map;

// Reads a profile list into a block that grows by 512 while the read fills it.
bool ReadGrowing(const char* section, const char* key, std::vector<char>* out) {
    size_t size = 512;
    for (;;) {
        out->assign(size, '\0');
        int n = GetPrivateProfileString(section, key, "", out->data(), static_cast<int>(size), kCfgIniName);
        if (n < 0) return false;
        // The profile call answers at least size - 2 when it had to cut, so a smaller count means
        // the text is complete: 510 out of 512 reads again with 1024. At 65536 bytes what fits is
        // taken. The two bytes kept after the text are the zeros that end a list.
        if (static_cast<size_t>(n) < size - 2 || size >= 65536) {
            out->resize(static_cast<size_t>(n) + 2);
            out->shrink_to_fit();
            return true;
        }
        size += 512;
    }
}

// ---- the family fallback faces: by family index, the second for mode 1 ----
const char* const kFallback[4][2] = {
    {"Arial MT", "Arial"},
    {"TimesNewRomanPS", "Times New Roman"},
    {"Courier", "Courier New"},
    {"Symbol", "Symbol"},
};

// Raster heights of "Helv" and "Tms Rmn" on the reference device. The
// platform has no raster fonts, so they stay empty.
int16_t g_helvHeights[8] = {};
int g_helvCount = 0;
int16_t g_tmsHeights[8] = {};
int g_tmsCount = 0;

bool InHeights(const int16_t* heights, int count, int h) {
    for (int i = 0; i < count; ++i)
        if (heights[i] == h) return true;
    return false;
}

int ReferenceLogPixelsY() {
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (ic == 0) return 96;
    int dpi = GetDeviceCaps(ic, LOGPIXELSY);
    DeleteDC(ic);
    return dpi > 0 ? dpi : 96;
}

// The record and the style bits of a font number of the current layer:
// built-in numbers carry bold (8) and italic (16) in their number.
const FmtFontDesc* RecordOf(int fontId, int* style) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr || fontId < 0) return nullptr;
    const FmtFontDesc* d = nullptr;
    if (fontId < kFontBuiltinCount) {
        // The low three bits choose the font: number 10 is font 2 in bold. Style bits are only
        // added, so the caller must set *style before the call.
        d = FmtFontEntryOf(layer, fontId & 7);
        if (fontId & kFontBoldBit) *style |= 1;
        if (fontId & kFontItalicBit) *style |= 2;
    } else {
        d = FmtFontEntryOf(layer, fontId);
    }
    if (d != nullptr) {
        if (d->styleFlags & kFontBold) *style |= 1;
        if (d->styleFlags & kFontItalic) *style |= 2;
    }
    return d;
}

// Selects the font to measure it, then puts the old one back, so that the caller may delete the
// font afterwards. Without a device context it opens one for the display and closes it again; if
// that fails, the entry keeps the values it had.
void FillMetrics(FontCacheEntry* e, HDC dc) {
    bool own = dc == 0;
    if (own) dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (dc == 0) return;
    HGDIOBJ old = SelectObject(dc, e->font);
    TEXTMETRIC tm;
    if (GetTextMetrics(dc, &tm)) {
        e->ascent = tm.tmAscent;
        e->height = tm.tmHeight;
        e->averageWidth = tm.tmAveCharWidth;
        e->overhang = tm.tmOverhang;
    }
    GetTextFace(dc, 32, e->face);
    e->face[31] = '\0';
    int widths[256] = {};
    bool ok = GetCharWidth(dc, 0, 255, widths) && widths['0'] != 0;
    for (int c = 0; c < 256; ++c) {
        int w = widths[c];
        if (!ok) {
            char ch = static_cast<char>(c);
            w = static_cast<int>(GetTextExtent(dc, &ch, 1) & 0xFFFF);
        }
        // GDI counts the overhang of a synthesised face in each character's width, so it is taken
        // off here: 9 with an overhang of 1 is stored as 8.
        e->widths[c] = static_cast<int16_t>(w - e->overhang);
    }
    e->zeroWidth = e->widths['0'];
    if (old != 0) SelectObject(dc, old);
    if (own) DeleteDC(dc);
}

// A negative height asks GDI for the character height without internal leading; a positive one
// would mean the whole cell. The symbol faces get the symbol charset, or GDI might choose a text
// face to match the record's charset.
HFONT CreateFor(const FmtFontDesc& d, const char* face, int heightPixels, int escapement, int style) {
    BYTE charset = IsSymbolFace(face) ? SYMBOL_CHARSET : d.charset;
    return CreateFont(-heightPixels, 0, escapement, escapement, (style & 1) ? FW_BOLD : FW_NORMAL,
                      (style & 2) ? 1 : 0, 0, 0, charset, OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                      d.pitchFamily, face);
}

}  // namespace

// ---- creating fonts ----

HFONT FmtFontCreate(const FmtFontDesc* record, int* failed) {
    if (failed != nullptr) *failed = 0;
    HFONT font = 0;
    if (record != nullptr) {
        int dpi = ReferenceLogPixelsY();
        // Points to pixels, rounded by adding half of 72: size 10 at 96 dots per inch gives (960 +
        // 36) / 72 = 13.
        int height = (record->size * dpi + 36) / 72;
        LOGFONT lf;
        lf.lfHeight = static_cast<int16_t>(-height);
        lf.lfEscapement = record->escapement;
        lf.lfOrientation = record->orientation;
        lf.lfWeight = (record->styleFlags & kFontBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (record->styleFlags & kFontItalic) ? 1 : 0;
        const char* face = FmtFontEffectiveFace(record);
        lf.lfCharSet = IsSymbolFace(face) ? SYMBOL_CHARSET : record->charset;
        lf.lfOutPrecision = OUT_CHARACTER_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = PROOF_QUALITY;
        lf.lfPitchAndFamily = record->pitchFamily;
        CopyFace(lf.lfFaceName, face);
        font = CreateFontIndirect(&lf);
    }
    if (font == 0) {
        if (failed != nullptr) *failed = -1;
        return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    }
    return font;
}

// The answer lies in one static buffer that the next call overwrites, so FmtFontMake copies it at
// once. The steps build on each other: the profile mapping, then the printer's names, then the
// TrueType mode, each working on the name the one before left. mapped is set only by the
// replacements of mode 1.
const char* FmtFontFaceFor(const FmtFontDesc* record, int target, int escapement, int printerKind, bool* mapped) {
    static char face[32];
    if (mapped != nullptr) *mapped = false;
    if (record == nullptr) return "";
    CopyFace(face, FmtFontMapName(FmtFontEffectiveFace(record)));
    auto put = [](const char* f) { CopyFace(face, f); };
    // A PostScript printer has its own names for the two common families.
    if (target == FmtFontTarget::kPrinter && printerKind == kPrinterPostScript) {
        // The names put here match nothing in the mode tables below, so a PostScript printer keeps
        // "Helv" for "Arial MT" even in mode 1, and mapped stays false.
        if (Same(face, "Arial MT") || Same(face, "Helvetica")) put("Helv");
        else if (Same(face, "TimesNewRomanPS") || Same(face, "Times")) put("Times");
    }
    int mode = FmtTrueTypeMappingMode();
    if (mode == 1) {
        const char* to = nullptr;
        if (Same(face, "Arial MT")) to = "Arial";
        else if (Same(face, "TimesNewRomanPS")) to = "Times New Roman";
        else if (Same(face, "Courier")) to = "Courier New";
        else if (escapement != 0 && Same(face, "MS Sans Serif")) to = "Arial";
        else if (escapement != 0 && Same(face, "MS Serif")) to = "Times New Roman";
        if (to != nullptr) {
            put(to);
            if (mapped != nullptr) *mapped = true;
        }
    } else if (mode == 2) {
        if (Same(face, "Arial")) put("Arial MT");
        else if (Same(face, "Times New Roman")) put("TimesNewRomanPS");
        else if (Same(face, "Courier New")) put("Courier");
    }
    // Rotated text needs an outline face.
    if (escapement != 0 && mode != 1 && face[0] == 'M') {
        if (Same(face, "MS Sans Serif")) put("Arial MT");
        else if (Same(face, "MS Serif")) put("TimesNewRomanPS");
    }
    return face;
}

// Answers an entry the cache owns: it lives until newer ones push it out or FmtFontCacheFree runs,
// so callers must not keep it for long. RecordOf adds the style bits of the number and of the
// record to those passed in. Null for a target out of range or a missing record.
const FontCacheEntry* FmtFontMake(int fontId, int style, int sizeTenths, int escapement, int target, HDC dc) {
    if (target < FmtFontTarget::kPrinter || target > FmtFontTarget::kScreen) return nullptr;
    const FmtFontDesc* d = RecordOf(fontId, &style);
    if (d == nullptr) return nullptr;
    if (sizeTenths < kMinSizeTenths) sizeTenths = kMinSizeTenths;
    int printerKind = target == FmtFontTarget::kPrinter && dc != 0 ? PrinterKind(dc) : 0;
    bool mapped = false;
    char face[32];
    CopyFace(face, FmtFontFaceFor(d, target, escapement, printerKind, &mapped));
    // Tenths to whole pixels with halves going up: 155 gives 16, 154 gives 15.
    int pixels = (sizeTenths + 5) / 10;

    // Bitmap screen fonts of exactly the height asked for (none here).
    if (target == FmtFontTarget::kScreen && escapement == 0) {
        bool arial = Same(face, "Arial") || Same(face, "Arial MT") || Same(face, "Helvetica");
        bool times = Same(face, "Times New Roman") || Same(face, "TimesNewRomanPS") || Same(face, "Times");
        if (arial && InHeights(g_helvHeights, g_helvCount, pixels)) CopyFace(face, "Helv");
        else if (times && InHeights(g_tmsHeights, g_tmsCount, pixels)) CopyFace(face, "Tms Rmn");
    }

    // The same font asked again is the last one made for the target.
    Cache& cache = g_cache[target];
    // requested is the face after mapping, not the one GDI chose, so a substituted font is still
    // found while a changed mapping misses the older entry. The exact tenths are compared, which
    // keeps two sizes apart even when both give the same pixels. A hit does not move the entry in
    // the order.
    for (const auto& e : cache.entries) {
        if (e->fontIndex == fontId && e->sizeTenths == sizeTenths && e->style == (style & 3) &&
            e->escapement == escapement && e->charset == d->charset && e->pitchFamily == d->pitchFamily &&
            Same(e->requested, face)) {
            cache.last = e.get();
            return e.get();
        }
    }
    auto e = std::make_unique<FontCacheEntry>();
    e->target = static_cast<uint8_t>(target);
    e->forPrinter = target == FmtFontTarget::kPrinter;
    e->fontIndex = static_cast<uint16_t>(fontId);
    e->sizeTenths = static_cast<int16_t>(sizeTenths);
    e->escapement = static_cast<int16_t>(escapement);
    e->orientation = static_cast<int16_t>(escapement);
    e->style = static_cast<uint8_t>(style & 3);
    e->charset = d->charset;
    e->pitchFamily = d->pitchFamily;
    CopyFace(e->requested, face);
    e->font = CreateFor(*d, face, pixels, escapement, style);
    e->created = e->font != 0;
    if (e->font == 0) e->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    FillMetrics(e.get(), dc);
    // Once more with the family's own face when GDI chose another one for
    // a mapped name that came out tiny, or for rotated text in a face of
    // no known family.
    bool other = std::strncmp(e->face, face, 31) != 0;
    if (e->created && other && ((mapped && e->ascent <= 6) || (escapement != 0 && d->familyCode > kFmtFamilySymbol))) {
        // A family code past the symbol family uses row 0: rotated text in such a face becomes
        // "Arial MT", or "Arial" in mode 1. If that creation fails too, the first font stays.
        int family = d->familyCode <= kFmtFamilySymbol ? d->familyCode : 0;
        const char* fallback = kFallback[family][FmtTrueTypeMappingMode() == 1 ? 1 : 0];
        HFONT again = CreateFor(*d, fallback, pixels, escapement, style);
        if (again != 0) {
            DeleteObject(e->font);
            e->font = again;
            FillMetrics(e.get(), dc);
        }
    }
    // The front entry is the oldest made, however recently it was used; pointers to it end here.
    if (cache.entries.size() >= kCacheMax) {
        EntryFree(cache.entries.front().get());
        cache.entries.erase(cache.entries.begin());
    }
    cache.entries.push_back(std::move(e));
    cache.last = cache.entries.back().get();
    return cache.last;
}

const FontCacheEntry* FmtFontCached(uint32_t attribute, int offset) {
    if (FmtLayerCurrent() == nullptr) return nullptr;
    // The font number is in the high word, bold and italic in the lowest two bits: 0x00020001 is
    // font 2 in bold.
    int fontId = static_cast<int>(attribute >> 16);
    int style = static_cast<int>(attribute & 3);
    int dummy = 0;
    const FmtFontDesc* d = RecordOf(fontId, &dummy);
    if (d == nullptr) return FmtFontStock(-1);
    int target = g_state.target;
    // On the screen 96 dots per inch are scaled by the zoom: size 12 at 100 is 120 x 9600 / 7200 =
    // 160 tenths, 16 pixels. On the other targets 300 dots per inch give 120 x 300 / 72 = 500
    // tenths.
    int tenths = target == FmtFontTarget::kScreen ? ScaleHalfDown(d->size * 10, g_state.zoom * 96, 72 * 100)
                                                  : ScaleHalfDown(d->size * 10, g_state.pixelsPerInch, 72);
    const FontCacheEntry* e = FmtFontMake(fontId, style, tenths, d->escapement + offset, target, g_state.dc);
    return e != nullptr ? e : FmtFontStock(-1);
}

// -2 chooses the fixed-width system font, another number the normal one. Each is measured once on
// the display and kept until FmtFontCacheFree.
const FontCacheEntry* FmtFontStock(int which) {
    std::unique_ptr<FontCacheEntry>& slot = g_stock[which == -2 ? 1 : 0];
    if (slot == nullptr) {
        auto e = std::make_unique<FontCacheEntry>();
        e->stock = true;
        e->font = static_cast<HFONT>(GetStockObject(which == -2 ? SYSTEM_FIXED_FONT : SYSTEM_FONT));
        FillMetrics(e.get(), 0);
        slot = std::move(e);
    }
    return slot.get();
}

// Entry pointers handed out earlier are invalid afterwards. The stock slots are dropped without
// DeleteObject because their fonts are the system's.
void FmtFontCacheFree() {
    for (Cache& c : g_cache) {
        for (auto& e : c.entries) EntryFree(e.get());
        c.entries.clear();
        c.last = nullptr;
    }
    for (auto& s : g_stock) s.reset();
}

int FmtFontCacheCount(int target) {
    if (target < 1 || target > 3) return 0;
    return static_cast<int>(g_cache[target].entries.size());
}

// A target out of range means the screen, and a resolution of 0 or less means 96. The device
// context is only remembered, so it must stay open as long as FmtFontCached measures with it.
void FmtFontTargetSet(int target, HDC dc, int pixelsPerInch) {
    g_state.target = target >= 1 && target <= 3 ? target : FmtFontTarget::kScreen;
    g_state.dc = dc;
    g_state.pixelsPerInch = pixelsPerInch > 0 ? pixelsPerInch : 96;
}

int FmtFontTargetCurrent() { return g_state.target; }

// ---- the device's text ----

HFONT FmtDeviceFont(HDC dc, int fontId, int style, int angle, int pixelsPer100Inches) {
    if (dc == 0) return 0;
    int target = 0;
    if (GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER) target = FmtFontTarget::kPrinter;
    else if (PrintJob().running && PrintJob().destination == kPrintToPreview) target = FmtFontTarget::kPreviewPage;
    if (target == 0) return 0;
    int dummy = 0;
    const FmtFontDesc* d = RecordOf(fontId, &dummy);
    if (d == nullptr) return 0;
    // The page's units down are points: a size maps through the device's
    // scale like any length; a device without a scale has its own dots.
    if (pixelsPer100Inches <= 0) pixelsPer100Inches = GetDeviceCaps(dc, LOGPIXELSY) * 100;
    // Tenths of a pixel from points and pixels per 100 inches: size 12 at 30000 is 12 x 30000 /
    // 720 = 500, so 50 pixels. The product is taken in 64 bits to keep it from overflowing.
    int tenths = static_cast<int>(int64_t{d->size} * pixelsPer100Inches / 720);
    const FontCacheEntry* e = FmtFontMake(fontId, style, tenths, angle, target, dc);
    return e != nullptr ? e->font : 0;
}

// ---- the fonts of the current file's table ----

const char* FmtFontFace(int n) {
    const FmtFontDesc* d = FmtFontEntry(n);
    return d != nullptr ? FmtFontEffectiveFace(d) : "";
}

// The match is exact and knows only these four names, so "Arial" counts as other although "Arial
// MT" is sans.
uint8_t FmtFontFamilyOfFace(const char* face) {
    if (face == nullptr) return kFmtFamilyOther;
    if (Same(face, "Arial MT")) return kFmtFamilySans;
    if (Same(face, "TimesNewRomanPS")) return kFmtFamilySerif;
    if (Same(face, "Courier")) return kFmtFamilyCourier;
    if (Same(face, "Symbol")) return kFmtFamilySymbol;
    return kFmtFamilyOther;
}

ErrCode FmtFontUndo(int index) { return FmtFontUndoRecordFont(index); }

namespace {
// The display's fonts of numbered font n are made again and shown.
void FontChanged(int n) {
    FmtFontRehash(n);
    RealFontInvalidate(static_cast<uint16_t>(n));
    const FmtUndoReplayHooks& hooks = FmtUndoReplayHooksGet();
    if (hooks.fontRefresh != nullptr) hooks.fontRefresh(n);
    DisplayRedrawLater();
}
}  // namespace

ErrCode FmtFontFaceChange(const uint8_t* faceEntry, int index) {
    if (faceEntry == nullptr || index < 0 || index > 7) return kErrValueRefused;
    FmtFontDesc* d = FmtFontEntry(index);
    if (d == nullptr) return kErrValueRefused;
    // The old font is recorded before it is overwritten; when that fails nothing changes.
    ErrCode e = FmtFontUndo(index);
    if (e != kErrOk) return e;
    // The entry is cut to 32 bytes: two leading bytes and 30 of the name.
    char name[31] = {};
    std::memcpy(name, faceEntry + 2, strnlen(reinterpret_cast<const char*>(faceEntry + 2), 30));
    CopyFace(d->face, name);
    d->familyCode = FmtFontFamilyOfFace(name);
    FontChanged(index);
    return kErrOk;
}

ErrCode FmtFontSizeChange(int size, int index) {
    if (index < 0 || index > 7 || size <= 0 || size > 0x7FFF) return kErrValueRefused;
    FmtFontDesc* d = FmtFontEntry(index);
    if (d == nullptr) return kErrValueRefused;
    ErrCode e = FmtFontUndo(index);
    if (e != kErrOk) return e;
    d->size = static_cast<int16_t>(size);
    FontChanged(index);
    return kErrOk;
}

// ---- lists ----

namespace {
// What the platform realises: its outline faces and the printers' names
// of the same families.
struct DeviceFace {
    uint8_t charset;
    uint8_t pitchFamily;
    const char* name;
};
const DeviceFace kDeviceFaces[] = {
    {ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "Arial"},
    {ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier New"},
    {ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN, "Times New Roman"},
    {SYMBOL_CHARSET, VARIABLE_PITCH | FF_DECORATIVE, "Symbol"},
    {SYMBOL_CHARSET, VARIABLE_PITCH | FF_DECORATIVE, "Wingdings"},
    {ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "Arial MT"},
    {ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN, "TimesNewRomanPS"},
    {ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier"},
    {ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "Helvetica"},
    {ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN, "Times"},
};
constexpr int16_t kFixedSizes[] = {6, 8, 10, 12, 14, 18, 24, 32, 48, 72};
}  // namespace

// An entry is the charset, the pitch and family, then the name with its 0, so "Arial" takes 8
// bytes. The list ends before an entry that would leave fewer than 35 bytes free, so a buffer
// under 43 bytes gets nothing. Answers the bytes used.
int FmtFontFaceList(uint8_t* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    int used = 0;
    for (const DeviceFace& f : kDeviceFaces) {
        int n = static_cast<int>(std::strlen(f.name));
        if (used + 2 + n + 1 > size - 35) break;
        bool seen = false;
        for (int at = 0; at < used;) {
            const char* name = reinterpret_cast<const char*>(buffer + at + 2);
            if (Same(name, f.name)) seen = true;
            at += 2 + static_cast<int>(std::strlen(name)) + 1;
        }
        if (seen) continue;
        buffer[used] = f.charset;
        buffer[used + 1] = f.pitchFamily;
        std::memcpy(buffer + used + 2, f.name, static_cast<size_t>(n) + 1);
        used += 2 + n + 1;
    }
    return used;
}

int FmtFontSizeList(const char*, int16_t* sizes, int max) {
    // Every face of the device scales, so each is offered the fixed list.
    if (sizes == nullptr || max <= 0) return 0;
    int n = 0;
    for (int16_t s : kFixedSizes) {
        if (n >= max) break;
        sizes[n++] = s;
    }
    return n;
}

// ---- the mapping ----

int FmtFontMappingLoad() {
    if (g_map.loaded) return 1;
    g_map.tried = true;
    std::vector<char> keys, values;
    if (!ReadGrowing("FontMapping", nullptr, &keys) || keys.size() <= 2) return 0;
    for (size_t at = 0; at < keys.size() && keys[at] != '\0';) {
        const char* key = &keys[at];
        std::vector<char> value;
        if (!ReadGrowing("FontMapping", key, &value)) return 0;
        // Only the text up to its first 0 and that 0 are kept, so an empty value adds one byte and
        // the values stay in step with the keys.
        values.insert(values.end(), value.begin(), value.begin() + static_cast<long>(std::strlen(value.data()) + 1));
        at += std::strlen(key) + 1;
    }
    values.shrink_to_fit();
    // Stored only after the last key was read, so a failure leaves no half-filled lists; tried
    // stays set then, and FmtFontMapName does not read the profile again.
    g_map.keys = std::move(keys);
    g_map.values = std::move(values);
    g_map.loaded = true;
    return 1;
}

// Also forgets the TrueType mode, even one given to FmtTrueTypeMappingModeSet; it is read from the
// profile when next asked for. Mapped names answered by FmtFontMapName point into the lists freed
// here.
void FmtFontMappingFree() {
    g_map = Mapping{};
}

const char* FmtFontMapName(const char* face) {
    if (face == nullptr) return face;
    if (!g_map.tried) FmtFontMappingLoad();
    if (!g_map.loaded) return face;
    size_t k = 0, v = 0;
    while (k < g_map.keys.size() && g_map.keys[k] != '\0' && v < g_map.values.size()) {
        const char* key = &g_map.keys[k];
        const char* value = &g_map.values[v];
        // An empty value maps nothing: the face stays as it is.
        if (Same(key, face)) return value[0] != '\0' ? value : face;
        k += std::strlen(key) + 1;
        v += std::strlen(value) + 1;
    }
    return face;
}

// Mode 1 replaces the printers' faces by TrueType ones, 2 goes the other way, and another profile
// value counts as 0. The profile is read once.
int FmtTrueTypeMappingMode() {
    if (!g_map.ttRead) {
        int mode = GetPrivateProfileInt("TTMAPPING", "TT_Map", 0, kCfgIniName);
        g_map.ttMode = mode == 1 || mode == 2 ? mode : 0;
        g_map.ttRead = true;
    }
    return g_map.ttMode;
}

void FmtTrueTypeMappingModeSet(int mode) {
    g_map.ttMode = mode == 1 || mode == 2 ? mode : 0;
    g_map.ttRead = true;
}

// ---- scaling ----

int FmtScaleToDevice(int value) {
    // In point mode 12 becomes 16 at 96 dots per inch; otherwise 10 at zoom 150 becomes 15.
    if (g_state.pointScale) return ScaleHalfDown(value, g_state.pointResolution, 72);
    return ScaleHalfDown(value, g_state.zoom, 100);
}

int FmtScaleFromDevice(int value) {
    // Worked in sixteenths and then rounded: 10 at zoom 150 is 160 x 100 / 150 = 107 sixteenths,
    // and (107 + 8) >> 4 = 7. The test for 0x7FFF comes before the shift, which would turn the
    // overflow mark into an ordinary number.
    int sixteenths = g_state.pointScale ? ScaleHalfDown(value * 16, 72, g_state.pointResolution)
                                        : ScaleHalfDown(value * 16, 100, g_state.zoom);
    if (sixteenths == 0x7FFF) return 0x7FFF;
    return (sixteenths + 8) >> 4;
}

void FmtPointScaleSet(bool on, int pixelsPerInch) {
    g_state.pointScale = on;
    if (pixelsPerInch > 0) g_state.pointResolution = pixelsPerInch;
}

void FmtZoomSet(int percent) { g_state.zoom = percent > 0 ? percent : 100; }
int FmtZoom() { return g_state.zoom; }

// ---- samples ----

void FmtSampleDcBegin(HDC dc, const RECT& rect) {
    if (dc == 0 || g_state.sample) return;
    g_state.sampleSaved = SaveDC(dc);
    g_state.sampleZoom = g_state.zoom;
    DeviceStatePush();
    GfxDeviceSelect(1, 1);
    DeviceRecord r;
    r.dc = dc;
    r.width = static_cast<int16_t>(rect.right - rect.left);
    r.height = static_cast<int16_t>(rect.bottom - rect.top);
    r.page = rect;
    DeviceAltSelect(r);
    // At 96 dots per inch this is 87 x 96 / 72 = 116; the old zoom was saved above.
    g_state.zoom = 87 * ReferenceLogPixelsY() / 72;
    g_state.sample = true;
}

// Puts back the zoom, the device state and then the device context, which must be the one given to
// FmtSampleDcBegin because the saved number belongs to it. Without a begin nothing happens.
void FmtSampleDcEnd(HDC dc) {
    if (!g_state.sample) return;
    g_state.zoom = g_state.sampleZoom;
    DeviceStatePop();
    if (dc != 0 && g_state.sampleSaved != 0) RestoreDC(dc, g_state.sampleSaved);
    g_state.sampleSaved = 0;
    g_state.sample = false;
}

bool FmtSampleDrawing() { return g_state.sample; }
