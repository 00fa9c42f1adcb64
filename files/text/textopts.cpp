// The text import options record and the keywords of its character sets.
#include "files/text/textopts.h"

#include <cstring>

#include "core/text/tmbcs.h"

namespace {

struct Options {
    bool created = false;
    bool fixed = false;
    uint16_t type = kTextAutomatic;
    int16_t set = kTextSetWindows;
    char delimiter[kTextDelimiterSize] = {};
};
Options g_options;

// A false fix is a plain access: it leaves a flag that is already set as it is. Only the fresh
// record of TextOptionsForget clears the flag again.
Options& Ensure(bool fix) {
    if (!g_options.created) {
        g_options = Options{};
        g_options.created = true;
    }
    if (!g_options.fixed) g_options.fixed = fix;
    return g_options;
}

// The sets a macro line can name, with the keyword text of each.
struct SetKeyword {
    int16_t set;
    uint16_t keyword;
};
constexpr SetKeyword kSetKeywords[] = {
    {-16, 7629}, {-15, 7630}, {80, 7631}, {81, 7632}, {82, 7633}, {83, 7634}, {84, 7635}, {85, 7636},
    {86, 7637},  {8, 7638},   {9, 7639},  {1, 7640},  {2, 7641},  {4, 7642},  {11, 7643}, {13, 7644},
    {14, 7645},  {7, 7646},   {18, 7647}, {96, 7648}, {26, 7650}, {24, 7651}, {27, 7652},
};
constexpr uint16_t kFirstSetKeyword = 7629;

}  // namespace

uint16_t TextOptionsType(bool fix) { return Ensure(fix).type; }

int16_t TextOptionsCharSet(bool fix) { return Ensure(fix).set; }

uint16_t TextOptionsDelimiter(const char** delimiter) {
    Options& o = Ensure(false);
    // For each type but the own delimiter the text is rebuilt from the type on each query, so it
    // cannot go stale after a type change.
    if (o.type != kTextOwnDelimiter) {
        std::memset(o.delimiter, 0, sizeof o.delimiter);
        const char* plain = nullptr;
        switch (o.type) {
            case kTextTab: plain = "\t"; break;
            case kTextComma: plain = ","; break;
            case kTextSemicolon: plain = ";"; break;
            case kTextSpace: plain = " "; break;
            default: break;
        }
        if (plain != nullptr) TmbcsFromSet(kTmbcsSetWindows, plain, o.delimiter, sizeof o.delimiter);
    }
    // An empty delimiter text is handed out as nullptr, so a caller must test the pointer before
    // reading it. Otherwise it points into the shared record, and the next set call changes it.
    if (delimiter != nullptr) *delimiter = o.delimiter[0] != 0 ? o.delimiter : nullptr;
    return o.type;
}

uint16_t TextOptionsSetType(const char* text, uint16_t type, bool fix) {
    Options& o = Ensure(fix);
    std::memset(o.delimiter, 0, sizeof o.delimiter);
    // Type 8 is neither in 0-6 nor 9, so it ends up as type 7 like any other unlisted value.
    if (type <= kTextColumns || type == kTextAutomatic) {
        o.type = type;
    } else {
        o.type = kTextOwnDelimiter;
        // The buffer was zeroed above and its last byte is not copied to, so a cut text still ends
        // in 0.
        if (text != nullptr) std::strncpy(o.delimiter, text, sizeof o.delimiter - 1);
    }
    return o.type;
}

void TextOptionsSetCharSet(int16_t set) { Ensure(true).set = set; }

void TextOptionsReset() {
    Options& o = Ensure(false);
    if (o.fixed) return;
    o.type = kTextAutomatic;
    o.set = kTextSetWindows;
}

void TextOptionsAutomatic() { Ensure(false).type = kTextAutomatic; }

void TextOptionsForget() { g_options = Options{}; }

uint16_t TextOptionsCharSetKeyword() {
    int16_t set = Ensure(false).set;
    for (const SetKeyword& k : kSetKeywords) {
        if (k.set == set) return k.keyword;
    }
    // A set without a keyword is named as the Windows set.
    return kFirstSetKeyword;
}

int16_t TextOptionsKeywordCharSet(uint16_t textId) {
    for (const SetKeyword& k : kSetKeywords) {
        if (k.keyword == textId) return k.set;
    }
    return kTextSetWindows;
}

int16_t TextOptionsCharSetOfPosition(int position) {
    if (position < 0) return kTextSetWindows;
    // Position 22 gives 7629 + 22 = 7651, which is set 24. Position 20 gives 7649, which the table
    // lacks, so the Windows set is answered.
    return TextOptionsKeywordCharSet(static_cast<uint16_t>(kFirstSetKeyword + position));
}
