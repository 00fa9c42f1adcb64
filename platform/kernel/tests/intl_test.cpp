// The country settings of a new WIN.INI follow the user's locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/profile.h"
#include "platform/kernel/system.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope (unset when value is null).
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The value is copied into old_ because the pointer from getenv may not survive a later
        // setenv. had_ keeps an unset variable apart from one set to an empty string.
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        old_ = had_ ? old : "";
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Guards in one scope are undone in reverse order, so two guards on the same name still end
    // with the first value.
    ~EnvVar() {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    // A copy would restore the variable a second time, at the end of its own scope.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// A folder of compiled locales for the ones this machine lacks, built with
// localedef from the installed locale sources when there are any.
std::string LocaleFolder() {
    // The folder is worked out once, from the CALCORA_HOME of the first call. Later calls answer
    // the same string even when a test has pointed CALCORA_HOME elsewhere.
    static std::string dir = [] {
        fs::path d = fs::path(std::getenv("CALCORA_HOME")) / ".." / "locales";
        fs::create_directories(d);
        return d.string();
    }();
    return dir;
}

bool Installed(const std::string& name) {
    // newlocale builds a separate locale object, so asking does not change the process's own
    // locale. It answers null when the locale cannot be loaded.
    locale_t l = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr)) {
        return false;
    }
    freelocale(l);
    return true;
}

// Makes name (lang_TERRITORY.UTF-8) usable: answers the LOCPATH to use
// ("" for the system's own), or false when it cannot be had.
bool Available(const std::string& name, std::string* locpath) {
    locpath->clear();
    if (Installed(name)) {
        return true;
    }
    // The source file has no charset suffix: "de_DE.UTF-8" is looked up as "de_DE".
    std::string lang = name.substr(0, name.find('.'));
    if (!fs::exists("/usr/share/i18n/locales/" + lang)) {
        return false;
    }
    std::string out = LocaleFolder() + "/" + name;
    // A locale compiled earlier is used again, so localedef runs only when its folder is missing.
    if (!fs::exists(out)) {
        std::string cmd = "localedef -i " + lang + " -f UTF-8 " + out + " >/dev/null 2>&1";
        // A failing status alone does not rule the locale out: when LC_TIME was written, the check
        // at the end decides.
        if (std::system(cmd.c_str()) != 0 && !fs::exists(out + "/LC_TIME")) {
            return false;
        }
    }
    *locpath = LocaleFolder();
    // LOCPATH is set just for this check and restored on return, so the caller has to set it again
    // from *locpath.
    EnvVar lp("LOCPATH", locpath->c_str());
    return Installed(name);
}

// The [intl] values of the WIN.INI a fresh Windows directory gets.
std::map<std::string, std::string> SeededIntl(const char* what) {
    // Each case gets a folder of its own, named after what.
    fs::path home = fs::path(std::getenv("CALCORA_HOME")) / ".." / (std::string("intl-") + what);
    // A WIN.INI left from an earlier run would be kept as it is, and the test would read old
    // values.
    fs::remove_all(home);
    EnvVar h("CALCORA_HOME", home.c_str());
    // Called for its side effect: it creates the folder and seeds WIN.INI under the environment
    // set at this moment.
    KrnWindowsDirHost();
    std::map<std::string, std::string> values;
    for (const char* key : {"iCountry", "sCountry", "sShortDate", "sLongDate", "iDate", "sDate", "sTime",
                            "iTime", "s1159", "s2359", "sDecimal", "sThousand", "sCurrency", "iCurrency",
                            "iNegCurr", "iCurrDigits", "sList", "iMeasure", "sLanguage", "iTLZero"}) {
        char buf[64];
        // The default tells a missing line from an empty value: sDate may read "(none)", while
        // s1159 reads "" in a locale without AM and PM.
        GetProfileString("intl", key, "(none)", buf, sizeof buf);
        values[key] = buf;
    }
    return values;
}

// The expected values when no locale changes anything, and the base for the other cases. Whole
// maps are compared, so the keys here must be the same as the list in SeededIntl.
const std::map<std::string, std::string> kProgramOwn = {
    {"iCountry", "1"},        {"sCountry", "United States"}, {"sShortDate", "M/d/yy"},
    {"sLongDate", "dddd, MMMM dd, yyyy"}, {"iDate", "0"},   {"sDate", "(none)"},
    {"sTime", ":"},           {"iTime", "0"},                {"s1159", "AM"},
    {"s2359", "PM"},          {"sDecimal", "."},             {"sThousand", ","},
    {"sCurrency", "$"},       {"iCurrency", "0"},            {"iNegCurr", "0"},
    {"iCurrDigits", "2"},     {"sList", ","},                {"iMeasure", "1"},
    {"sLanguage", "enu"},     {"iTLZero", "0"},
};

// base is taken by value, so kProgramOwn itself stays unchanged. The en_US case, for example,
// replaces three of the twenty values and keeps seventeen.
std::map<std::string, std::string> With(std::map<std::string, std::string> base,
                                        const std::map<std::string, std::string>& changes) {
    for (const auto& kv : changes) {
        base[kv.first] = kv.second;
    }
    return base;
}

}  // namespace

TEST(CountrySettings, ANewWinIniTakesThemFromTheUsersLocale) {
    struct Case {
        const char* locale;
        std::map<std::string, std::string> expected;
    };
    // The program's own WIN.INI has no sDate line; a locale adds one.
    const std::vector<Case> cases = {
        {"C", kProgramOwn},
        {"POSIX", kProgramOwn},
        {"C.UTF-8", kProgramOwn},
        {"xx_YY.UTF-8", kProgramOwn},
        // The thousands separator is a narrow no-break space, which the
        // Windows set lacks: a plain space.
        {"nb_NO.UTF-8", With(kProgramOwn, {{"iCountry", "47"}, {"sCountry", "Norge"}, {"sShortDate", "dd.MM.yy"},
                                           {"sLongDate", "d. MMMM yyyy"}, {"iDate", "1"}, {"sDate", "."},
                                           {"sTime", "."}, {"iTime", "1"}, {"s1159", ""}, {"s2359", ""},
                                           {"sDecimal", ","}, {"sThousand", " "}, {"sCurrency", "kr"},
                                           {"iCurrency", "0"}, {"iNegCurr", "2"}, {"iCurrDigits", "2"},
                                           {"sList", ";"}, {"iMeasure", "0"}})},
        {"en_US.UTF-8", With(kProgramOwn, {{"sShortDate", "MM/dd/yy"}, {"sDate", "/"}, {"iNegCurr", "1"}})},
        // The euro sign is 0x80 in the Windows set.
        {"de_DE.UTF-8", With(kProgramOwn, {{"iCountry", "49"}, {"sCountry", "Deutschland"},
                                           {"sShortDate", "dd.MM.yy"}, {"sLongDate", "d. MMMM yyyy"},
                                           {"iDate", "1"}, {"sDate", "."}, {"sTime", ":"}, {"iTime", "1"},
                                           {"s1159", ""}, {"s2359", ""}, {"sDecimal", ","}, {"sThousand", "."},
                                           {"sCurrency", "\x80"}, {"iCurrency", "3"}, {"iNegCurr", "8"},
                                           {"sList", ";"}, {"iMeasure", "0"}})},
    };
    // A null locale only queries. The answer is copied because a later setlocale call may
    // overwrite it.
    std::string before = setlocale(LC_ALL, nullptr);
    for (const Case& c : cases) {
        std::string locpath;
        // C, POSIX and C.UTF-8 have no underscore, and xx_YY is meant to be unknown. These four
        // run without asking Available, so the fallback to the program's own values is tested even
        // where no other locale can be had.
        bool plain = std::string(c.locale).find('_') == std::string::npos || c.locale[0] == 'x';
        if (!plain && !Available(c.locale, &locpath)) {
            std::printf("[  SKIPPED ] %s is not installed\n", c.locale);
            continue;
        }
        // Null removes LOCPATH, so a locale of the system is not searched for in the test's own
        // folder.
        EnvVar lp("LOCPATH", locpath.empty() ? nullptr : locpath.c_str());
        // LC_ALL outranks LANG and the single categories, so the machine's own settings cannot
        // change the result.
        EnvVar all("LC_ALL", c.locale);
        EXPECT_EQ(SeededIntl(c.locale), c.expected) << c.locale;
        // The process's own locale is left as it was.
        EXPECT_EQ(setlocale(LC_ALL, nullptr), before) << c.locale;
    }
}

TEST(CountrySettings, EachGroupFollowsItsOwnCategory) {
    std::string locpath;
    if (!Available("de_DE.UTF-8", &locpath)) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    EnvVar lp("LOCPATH", locpath.empty() ? nullptr : locpath.c_str());
    // LC_ALL has to be unset here, or it would override the LC_NUMERIC under test.
    EnvVar all("LC_ALL", nullptr);
    // LANG supplies each category that has no variable of its own.
    EnvVar lang("LANG", "C.UTF-8");
    // Whatever the machine sets for the other categories is set aside.
    EnvVar time("LC_TIME", nullptr);
    EnvVar money("LC_MONETARY", nullptr);
    EnvVar tel("LC_TELEPHONE", nullptr);
    EnvVar addr("LC_ADDRESS", nullptr);
    EnvVar meas("LC_MEASUREMENT", nullptr);
    EnvVar numeric("LC_NUMERIC", "de_DE.UTF-8");
    auto values = SeededIntl("numeric-only");
    // Only the separators turn German. The currency stays "$" and the dates keep the program's
    // form, because their categories still follow LANG.
    std::map<std::string, std::string> expected =
        With(kProgramOwn, {{"sDecimal", ","}, {"sThousand", "."}, {"sList", ";"}});
    EXPECT_EQ(values, expected);
}

TEST(CountrySettings, AnExistingWinIniKeepsItsOwn) {
    fs::path home = fs::path(std::getenv("CALCORA_HOME")) / ".." / "intl-existing";
    fs::remove_all(home);
    fs::create_directories(home);
    std::FILE* f = std::fopen((home / "WIN.INI").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // "!" differs from both the program's "." and the German ",", so any overwriting would show.
    std::fputs("[intl]\r\nsDecimal=!\r\n", f);
    std::fclose(f);
    std::string locpath;
    if (!Available("de_DE.UTF-8", &locpath)) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    EnvVar lp("LOCPATH", locpath.empty() ? nullptr : locpath.c_str());
    EnvVar all("LC_ALL", "de_DE.UTF-8");
    // Set after Available, which may be the first to ask for LocaleFolder and needs the original
    // CALCORA_HOME for it.
    EnvVar h("CALCORA_HOME", home.c_str());
    KrnWindowsDirHost();
    char buf[16];
    GetProfileString("intl", "sDecimal", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "!");
    // Lines missing from an existing file are not filled in from the locale either.
    GetProfileString("intl", "sThousand", "(none)", buf, sizeof buf);
    EXPECT_STREQ(buf, "(none)");
}
