// The [config] rows of the international settings.
#include <cstring>

#include "core/app/config.h"
#include "model/numbers/intl.h"

namespace {

using Handler = intptr_t (*)(int action, intptr_t value);

// With action 1 value is the length of the coming string, not its text. The old string is cleared,
// the length set and the buffer returned for the characters to be put in. At most 15 are accepted,
// so the last byte stays a terminator; 0 signals refusal.
intptr_t CurrencyString(int action, intptr_t value) {
    IntlBlock& b = IntlBlockCur;
    if (action == 1) {
        if (value < 0 || value > kCurrencyTextMax) return 0;   // too long: the string stays
        std::memset(b.currency, 0, sizeof b.currency);
        b.currencyLength = static_cast<uint16_t>(value);
        return reinterpret_cast<intptr_t>(b.currency);
    }
    return reinterpret_cast<intptr_t>(b.currency);
}
// The answer is read back from the block, so a form out of range reports the one still in force.
intptr_t Date(int action, intptr_t v) {
    if (action == 1) IntlDateFormSet(static_cast<int>(v));
    return IntlBlockCur.dateForm;
}
intptr_t Time(int action, intptr_t v) {
    if (action == 1) IntlTimeFormSet(static_cast<int>(v));
    return IntlBlockCur.timeForm;
}
intptr_t TimeDate(int action, intptr_t v) {
    if (action == 1) IntlInternationalSet(v != 0);
    return IntlBlockCur.international;
}
intptr_t Punctuation(int action, intptr_t v) {
    if (action == 1) IntlPunctuationSet(static_cast<int>(v));
    return IntlBlockCur.punctuation;
}
intptr_t CurrencyPlace(int action, intptr_t v) {
    // Every value other than 0 is stored as 1.
    if (action == 1) IntlBlockCur.currencyPrefix = v ? 1 : 0;
    return IntlBlockCur.currencyPrefix;
}
// Applied inverted: 0 gives the minus sign.
intptr_t Negative(int action, intptr_t v) {
    // The setter inverts the value and the report inverts it back: 0 is stored as 1 and reported
    // as 0 again.
    if (action == 1) IntlNegativeStyleSet(v != 0);
    return IntlBlockCur.negative ? 0 : 1;
}
intptr_t Release2(int action, intptr_t v) {
    if (action == 1) IntlFlagASet(static_cast<int>(v));
    return IntlBlockCur.flagA;
}
intptr_t Translation(int action, intptr_t v) {
    // The setter also switches the text layer's table, which writing the field alone would not do.
    if (action == 1) IntlFlagBSet(static_cast<int>(v));
    return IntlBlockCur.flagB;
}
intptr_t CurrencyDefault(int action, intptr_t v) {
    // A value outside 1 to 44 is not refused; it starts the search by country.
    if (action == 1) IntlDefaultCurrencyChoose(static_cast<int>(v));
    return IntlDefaultCurrency();
}
intptr_t CurrencyDisplay(int action, intptr_t v) {
    // A first value applied before a form is set loads the texts without notifying.
    if (action == 1) CurrencyFormSet(static_cast<int>(v));
    return CurrencyFormGet();
}

}  // namespace

void IntlConfigHandlersInstall() {
    struct Row {
        const char* key;
        Handler handler;
    };
    const Row rows[] = {
        {"CURRENCY_STRING", CurrencyString}, {"DATE", Date},           {"TIME", Time},
        {"TIME_DATE", TimeDate},             {"PUNCTUATION", Punctuation}, {"CURRENCY_PLACE", CurrencyPlace},
        {"NEGATIVE", Negative},              {"RELEASE2", Release2},   {"TRANSLATION", Translation},
        {"CURRENCY_DEFAULT", CurrencyDefault}, {"CURRENCY_DISPLAY", CurrencyDisplay},
    };
    for (const Row& r : rows) {
        int row = CfgRowFind(r.key);
        // A key without a row is skipped, and the others are still installed.
        if (row >= 0) CfgSetHandler(row, r.handler);
    }
}
