// Cell entry: a finished text becomes a label, a number or a formula by the
// edit line's own rules. The first character decides whether the text can
// be a value at all; a value text is offered to the number parser of the
// international settings, and only what it cannot read whole goes to the
// formula compiler.
#include <cstring>

#include "frame/editline/editline.h"

namespace {

EditLineServices g_services{};
ErrCode g_entryError = kErrOk;
int g_entryErrorPos = 0;

bool IsLabelPrefixChar(char c) { return c == '\'' || c == '"' || c == '^' || c == '\\' || c == '|'; }

bool IsDateOrTimeFormat(uint8_t f) { return (f >= 0x72 && f <= 0x74) || (f >= 0x77 && f <= 0x7C); }

constexpr uint8_t kFormatLabel = 0x7D;
constexpr uint8_t kFormatAutomatic = 0x7E;
constexpr uint8_t kFormatDefault = 0x7F;

int LabelPath(CellAddr a, const char* text, uint8_t format) {
    const EditLineServices& s = g_services;
    char prefix;
    const char* stored = text;
    if (format != kFormatLabel && IsLabelPrefixChar(text[0])) {
        prefix = text[0];
        ++stored;
    } else {
        prefix = s.labelPrefix ? s.labelPrefix(a) : '\'';
    }
    g_entryError = s.labelStore(a, stored, prefix);
    if (g_entryError == kErrOk && s.formatApply) g_entryError = s.formatApply(a, kFormatDefault, 0);
    return 0;
}

// Whether a first character starts a value: the digits, the decimal
// separator and the operator characters, and a one-character currency
// symbol placed before numbers; the settings know which.
bool StartsValue(char c) {
    if (g_services.startsValue) return g_services.startsValue(c);
    return (c >= '0' && c <= '9') || (c != 0 && std::strchr(".+-=@#(", c) != nullptr);
}

}  // namespace

void EditLineServicesSet(const EditLineServices& services) { g_services = services; }
const EditLineServices& EditLineServicesGet() { return g_services; }

ErrCode EntryErrorTake() {
    ErrCode e = g_entryError;
    g_entryError = kErrOk;
    return e;
}
ErrCode EntryError() { return g_entryError; }
int EntryErrorPosition() { return g_entryErrorPos; }

int EntryStore(CellAddr a, const char* text) {
    const EditLineServices& s = g_services;
    g_entryError = kErrOk;
    g_entryErrorPos = 0;
    // Without the worksheet nothing can be stored: the text stays.
    if (s.labelStore == nullptr || s.formulaStore == nullptr || s.parseValue == nullptr || s.parsedStore == nullptr) {
        return -1;
    }
    if (s.cellProtected) {
        if (ErrCode e = s.cellProtected(a)) {
            g_entryError = e;
            return 0;
        }
    }
    uint8_t format = s.cellFormat ? static_cast<uint8_t>(s.cellFormat(a) & 0x7F) : kFormatDefault;
    if (text[0] == '\0') return 0;
    char first = text[0];
    bool special = s.specialWord && s.specialWord(text);
    bool label = format == kFormatLabel || IsLabelPrefixChar(first) || (!StartsValue(first) && !special);
    if (label) return LabelPath(a, text, format);

    // The value path.
    CellAddr context = kAddrNone;
    uint8_t sheetFormat = s.sheetDefaultFormat ? static_cast<uint8_t>(s.sheetDefaultFormat(a) & 0x7F) : 0;
    if ((sheetFormat == kFormatAutomatic || sheetFormat == kFormatDefault) && IsDateOrTimeFormat(format)) context = a;
    int length = static_cast<int>(std::strlen(text));
    uint32_t recognised = 0;
    int currency = 0;
    int used = s.parseValue(text, length, context, &recognised, &currency);
    int whole = used;
    while (whole > 0 && whole < length && text[whole] == ' ') ++whole;
    if (used > 0 && whole == length) {
        if (ErrCode e = s.parsedStore(a)) {
            g_entryError = e;
            return 0;
        }
        g_entryError = s.formatApply ? s.formatApply(a, recognised, currency) : kErrOk;
        return 0;
    }
    if (used > 0 && s.parsedDrop) s.parsedDrop();
    if (special) return LabelPath(a, text, format);
    int position = 0;
    int r = s.formulaStore(a, text, &position);
    if (r != -1) {
        g_entryError = static_cast<ErrCode>(r);
        return 0;
    }
    if (format == kFormatAutomatic && text[0] >= '0' && text[0] <= '9') return LabelPath(a, text, format);
    g_entryErrorPos = position;
    return -1;
}

bool CellEntryTextForEdit(CellAddr a, char* buffer, int size) {
    const EditLineServices& s = g_services;
    if (size <= 0) return false;
    buffer[0] = '\0';
    if (s.cellText == nullptr) return false;
    int n = s.cellText(a, buffer, size);
    if (n < 0) {
        buffer[0] = '\0';
        return false;
    }
    // General text gives asterisks where it has no room for a number (the
    // huge and the tiny magnitudes); the edit line must never get those,
    // or storing the entry again would make the number a label.
    if (n > 0 && buffer[0] == '*' && s.numberScientific) {
        char sci[kEditBufferSize];
        int m = s.numberScientific(a, sci, static_cast<int>(sizeof sci));
        if (m > 0 && m < size) std::memcpy(buffer, sci, static_cast<size_t>(m) + 1);
    }
    return true;
}
