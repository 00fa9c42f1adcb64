// International settings: punctuation, negative style, the classic currency
// string, the international date and time forms and the table of 44
// currencies with their symbols and ISO codes.
//
// Formatting and parsing read IntlBlockCur directly; every change goes
// through a setter, which first records the whole 38-byte block for undo.
#pragma once

#include <cstdint>

#include "core/errcode.h"


constexpr int kCurrencyCount = 44;
constexpr int kCurrencyUs = 43;
constexpr int kCurrencyTextMax = 15;

#pragma pack(push, 1)
struct IntlBlock {
    uint8_t punctuation;      // 0..7
    char decimal;
    char thousands;
    char argument;
    uint8_t negative;         // 1 minus sign, 0 parentheses
    char currency[16];        // the classic currency string
    uint16_t currencyLength;
    uint16_t currencyPrefix;  // 1 before the number
    uint16_t timePattern;     // 1808 + time form
    uint16_t dateFlags;
    uint16_t international;   // "TIME_DATE"
    char dateSeparator;
    uint8_t dateForm;
    uint8_t timeForm;
    uint16_t flagA;           // "RELEASE2"
    uint16_t flagB;           // "TRANSLATION"
};
#pragma pack(pop)
static_assert(sizeof(IntlBlock) == 38, "the block is saved whole for undo");

extern IntlBlock IntlBlockCur;

// Texts of the resource-text store as formatting and parsing see them.
// Tests and the start-up may route them elsewhere (null restores the store).
using NumTextFn = const char* (*)(uint16_t id);
void NumTextSourceSet(NumTextFn fn);
// The text of id; an empty store text falls back to the built-in text for
// month names and time patterns.
const char* NumText(uint16_t id);

// Text ids.
constexpr uint16_t kTextMonth1 = 1792;
constexpr uint16_t kTextErr = 1804;
constexpr uint16_t kTextNa = 1805;
constexpr uint16_t kTextTimeAm = 1806;
constexpr uint16_t kTextTimePm = 1807;
constexpr uint16_t kTextTimeIntl0 = 1808;
constexpr uint16_t kTextCurrency1 = 14080;

// Case-insensitive comparison through the collation order (0 equal).
int IntlCompareNoCase(const char* a, const char* b);

// Back to the initial values (start-up and tests); forgets the currency texts.
void IntlReset();

// Setters (0, 9218 when undo cannot record, or as noted).
ErrCode IntlPunctuationSet(int choice);
ErrCode IntlNegativeStyleSet(int parentheses);
ErrCode IntlCurrencyStringSet(const char* text, int length, int prefix);
ErrCode IntlDateFormSet(int form);
ErrCode IntlTimeFormSet(int form);
ErrCode IntlInternationalSet(int on);
ErrCode IntlFlagASet(int value);
ErrCode IntlFlagBSet(int value);

// What the setters of punctuation, negative style, currency string and
// forms notify after the change (recalculation of dependent formulas, files,
// windows); each may be null.
struct IntlHooks {
    void (*formulasMarkFlagged)() = nullptr;
    void (*notifyFiles)() = nullptr;
    void (*repaintAll)() = nullptr;
    void (*refreshLinks)() = nullptr;
    void (*dropListNames)(int kind) = nullptr;   // 0 dates, 1 times
};
void IntlSetHooks(const IntlHooks& hooks);

// Currencies.
int IntlDefaultCurrency();
ErrCode IntlDefaultCurrencySet(int n);
int IntlDefaultCurrencyChoose(int n);
int CurrencyFormGet();            // 1 symbols, 0 ISO codes
ErrCode CurrencyFormSet(int form);
const char* CurrencySymbolText(int n);   // "" for n outside 1..44
int CurrencySymbolPos(int n);            // 0 before, 1 after
int CurrencyDecimals(int n);
int CurrencyCountry(int n);
ErrCode CurrencySymbolSet(int n, const char* text, int position);
bool CurrencyIsModified(int n);
// Writes the user's texts of both forms to "QzrR5.INI" (shut-down).
void CurrencySaveModified();

// Serial helpers. Years count from 1900.
// Pushes the fraction of the day, or ERR and answers 1.
int TimeToFraction(int hour, int minute, int second);
// Pops the top value; its fraction of a day as whole seconds.
void FractionToTime(int* hour, int* minute, int* second);
void FractionToTimeValue(long double v, int* hour, int* minute, int* second);
// Pushes the serial, or ERR and answers 1.
int DateToSerial(int year, int month, int day);
// 0 and the serial when the date is valid, 1 otherwise (nothing pushed).
int DateSerialOf(int year, int month, int day, int32_t* serial);
// 1..73050 split into its fields; false for any other serial.
bool DateFromSerial(int32_t serial, int* year, int* month, int* day);
constexpr int32_t kDateSerialMax = 73050;

// Installs the handlers of the [config] rows of the international settings
// ("PUNCTUATION", "CURRENCY_STRING", "CURRENCY_PLACE", "NEGATIVE", "DATE",
// "TIME", "TIME_DATE", "RELEASE2", "TRANSLATION", "CURRENCY_DEFAULT",
// "CURRENCY_DISPLAY"), so that the settings table applies and reports them.
void IntlConfigHandlersInstall();
