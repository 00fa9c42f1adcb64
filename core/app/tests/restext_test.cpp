// Resource texts: .RI files built by the ritc writer, read back plain and
// compressed; files that share the program, damaged files, copy limits.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/config.h"
#include "core/app/restext.h"
#include "platform/kernel/system.h"
#include "tools/ritc/riwrite.h"

namespace {

std::vector<uint8_t> Build(const std::string& source, bool compress) {
    std::vector<RiText> texts;
    std::string error;
    EXPECT_TRUE(RiParseSource(source, texts, error)) << error;
    std::vector<uint8_t> image;
    EXPECT_TRUE(RiBuild(texts, compress, image, error)) << error;
    return image;
}

struct Table {
    ResTextFile* file = nullptr;
    ErrCode error = 0;
    explicit Table(const std::vector<uint8_t>& image) {
        error = ResTextParse(image.data(), static_cast<uint32_t>(image.size()), &file);
    }
    ~Table() { ResTextFreeOther(file); }
};

std::string Copy(ResTextId id, ResTextFile* f, uint16_t size = 600) {
    std::vector<char> buf(size + 1u, 'Z');
    ResTextCopyIn(id, f, buf.data(), size);
    return buf.data();
}

std::string WriteTemp(const char* name, const std::vector<uint8_t>& image) {
    std::string path = std::string(std::getenv("CALCORA_HOME")) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    return path;
}

const std::string kLong(400, 'x');
const std::string kSource =
    "0 first\n"
    "255 last of page 0\n"
    "256 Trykk p\xC3\xA5 F1 for \xC3\xA5 f\xC3\xA5 hjelp.\n"
    "# a comment\n"
    "\n"
    "300 \n"
    "9218 Ikke nok minne.\n"
    "9300 tab\\there\\\\ \\x10\\x01\\x02 end\n"
    "9301 " + kLong + "\n";

TEST(ResText, RoundTripPlainAndCompressed) {
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        std::vector<uint8_t> image = Build(kSource, compress);
        Table t(image);
        ASSERT_EQ(t.error, kErrOk);
        struct Case {
            ResTextId id;
            std::string text;
        };
        const Case cases[] = {
            {0, "first"},
            {255, "last of page 0"},
            {256, "Trykk p\x01\x86 F1 for \x01\x86 f\x01\x86 hjelp."},
            {300, ""},
            {9218, "Ikke nok minne."},   // text 2 of page 36
            {9300, "tab\there\\ \x10\x01\x02 end"},
            {9301, kLong},
            {1, ""},       // no text on a present page
            {1000, ""},    // an absent page
            {40000, ""},   // beyond the page count
        };
        for (const Case& c : cases) {
            EXPECT_EQ(std::string(ResTextByIdIn(c.id, t.file)), c.text) << c.id;
            EXPECT_EQ(Copy(c.id, t.file), c.text) << c.id;
            EXPECT_EQ(ResTextCopyIn(c.id, t.file, std::vector<char>(600).data(), 600), c.text.size()) << c.id;
        }
        // Copy limits: size 1 gives the empty text, a short buffer cuts.
        EXPECT_EQ(Copy(9218, t.file, 1), "");
        EXPECT_EQ(Copy(9218, t.file, 5), "Ikke");
        EXPECT_EQ(ResTextCopyIn(9218, t.file, std::vector<char>(5).data(), 5), 4);
    }
}

TEST(ResText, CompressionShrinksTheFile) {
    std::string source;
    for (int i = 0; i < 200; ++i) {
        source += std::to_string(i) + " the same words again and again\n";
    }
    EXPECT_LT(Build(source, true).size(), Build(source, false).size() * 3 / 4);
}

TEST(ResText, TwoCompressedFilesKeepTheirOwnTrees) {
    // Very different letters give very different code trees.
    Table a(Build("1 aaaaaaaaaaaaaaaaaaaaaab\n2 abba\n", true));
    Table b(Build("1 zyxwvutsrqponm\n2 QQQQQQQQQQQQQQQQQQ!\n", true));
    ASSERT_EQ(a.error, kErrOk);
    ASSERT_EQ(b.error, kErrOk);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Copy(2, a.file), "abba");
        EXPECT_EQ(Copy(1, b.file), "zyxwvutsrqponm");
        EXPECT_EQ(Copy(1, a.file), "aaaaaaaaaaaaaaaaaaaaaab");
        EXPECT_EQ(Copy(2, b.file), "QQQQQQQQQQQQQQQQQQ!");
    }
}

TEST(ResText, ProgramFilesLoadTogether) {
    ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
    ResTextFile* addin = nullptr;
    ASSERT_EQ(ResTextLoadOther("TSQADDIN.RI", &addin), kErrOk);
    char buf[100];
    ResTextCopy(9218, buf, sizeof buf);
    EXPECT_STREQ(buf, "Ikke nok minne.");
    EXPECT_STREQ(ResTextByIdIn(1, addin), "%");
    EXPECT_STREQ(ResTextById(11520), "Calcora");
    ResTextCopyIn(5, addin, buf, sizeof buf);
    EXPECT_STREQ(buf, "Kan ikke laste tilleggsprogrammet %.");
    ResTextCopy(9343, buf, sizeof buf);
    EXPECT_STREQ(buf, "Kan ikke laste ressursbiblioteket QZWHEAP.DLL.");
    ResTextFreeOther(addin);
    ResTextFreeMain();
    EXPECT_STREQ(ResTextById(9218), "");
}

TEST(ResText, LoadingByPathAndMissingFiles) {
    std::string path = WriteTemp("OTHER.RI", Build("7 seven\n", true));
    ResTextFile* f = nullptr;
    ASSERT_EQ(ResTextLoadOther(path.c_str(), &f), kErrOk);
    EXPECT_STREQ(ResTextByIdIn(7, f), "seven");
    ResTextFreeOther(f);
    EXPECT_EQ(ResTextLoadOther("NOSUCH.RI", &f), kResErrNotFound);
    EXPECT_EQ(ResTextLoadOther("", &f), kResErrNotFound);
    EXPECT_EQ(ResTextLoadMain("NOSUCH.RI"), kResErrNotFound);
}

TEST(ResText, PersonalDirectoryComesFirst) {
    std::string home = std::getenv("CALCORA_HOME");
    std::string dos;
    ASSERT_TRUE(KrnHostToDos(home.c_str(), &dos));
    WriteTemp("QZWTXT1.RI", Build("9218 personal copy\n", false));
    std::string ini = "[directories]\r\npersonal=" + dos + "\r\n";
    std::vector<uint8_t> bytes(ini.begin(), ini.end());
    std::string path = WriteTemp("personal.ini", bytes);
    ASSERT_EQ(IniLoad(path.c_str()), kErrOk);
    CfgStartTexts();
    EXPECT_EQ(std::string(CfgPersonalDir()), dos + "\\");
    ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
    EXPECT_STREQ(ResTextById(9218), "personal copy");
    std::remove((home + "/QZWTXT1.RI").c_str());
    ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);   // now from the program directory
    EXPECT_STREQ(ResTextById(9218), "Ikke nok minne.");
    ResTextFreeMain();
    IniImageFree();
}

TEST(ResText, SourceErrors) {
    const char* bad[] = {
        "x text\n",                 // no number
        "70000 too big\n",
        "12text\n",                 // no separator
        "1 a\n1 b\n",              // the same number twice
        "1 \xE2\x82\xAC ok\n2 \xE4\xB8\xAD\n",   // a character outside code page 1252
        "1 \\x00\n",               // the byte 0
        "1 \xC3\n",                 // broken UTF-8
    };
    for (const char* source : bad) {
        std::vector<RiText> texts;
        std::string error;
        EXPECT_FALSE(RiParseSource(source, texts, error)) << source;
        EXPECT_FALSE(error.empty()) << source;
    }
    std::vector<RiText> texts;
    std::string error;
    ASSERT_TRUE(RiParseSource("1 \xE2\x82\xAC\r\n", texts, error)) << error;
    EXPECT_EQ(texts[0].text, "\x03\x80");   // the euro sign of code page 1252
}

TEST(ResText, PendingOneShotText) {
    char buf[32];
    EXPECT_EQ(ResTextCopy(kResTextPending, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(ResTextSetPending("my own message"), kResTextPending);
    EXPECT_EQ(ResTextCopy(kResTextPending, buf, sizeof buf), 14);
    EXPECT_STREQ(buf, "my own message");
    EXPECT_EQ(ResTextCopy(kResTextPending, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
}

void Put16(std::vector<uint8_t>& v, size_t at, uint16_t w) {
    v[at] = static_cast<uint8_t>(w);
    v[at + 1] = static_cast<uint8_t>(w >> 8);
}

TEST(ResText, DamagedHeadersAreRefused) {
    const std::vector<uint8_t> good = Build("1 one\n", false);
    struct Case {
        const char* what;
        size_t at;          // word to change, or the size to cut to when word is 0xFFFFFFFF
        uint32_t word;
        ErrCode error;
    };
    const Case cases[] = {
        {"too short for the header", 7, 0xFFFFFFFF, kResErrShort},
        {"wrong magic", 0, 1234, kResErrMagic},
        {"wrong version", 2, 2, kResErrMagic},
        {"wrong format word", 4, 0, kResErrFormat},
        {"no pages", 6, 0, kResErrNoPages},
        {"size words cut", 9, 0xFFFFFFFF, kResErrShort},
        {"page cut short", 100, 0xFFFFFFFF, kResErrShort},
        {"more pages than the file holds", 6, 3000, kResErrShort},
        {"a page larger than the file", 8, 0xFFFF, kResErrShort},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = good;
        if (c.word == 0xFFFFFFFF) {
            image.resize(c.at);
        } else {
            Put16(image, c.at, static_cast<uint16_t>(c.word));
        }
        ResTextFile* f = nullptr;
        EXPECT_EQ(ResTextParse(image.data(), static_cast<uint32_t>(image.size()), &f), c.error) << c.what;
        EXPECT_EQ(f, nullptr) << c.what;
    }
    // A trailer that is not 44446, 1 leaves the file plain; a real trailer
    // with a short tree is refused.
    std::vector<uint8_t> image = good;
    image.insert(image.end(), {0x9E, 0xAD, 2, 0});
    Table plain(image);
    ASSERT_EQ(plain.error, kErrOk);
    EXPECT_STREQ(ResTextByIdIn(1, plain.file), "one");
    image = good;
    image.insert(image.end(), {0x9E, 0xAD, 1, 0, 0, 0});
    ResTextFile* f = nullptr;
    EXPECT_EQ(ResTextParse(image.data(), static_cast<uint32_t>(image.size()), &f), kResErrShort);
}

TEST(ResText, DamagedPagesStayInsideThePage) {
    // Offsets beyond the page or inside the offset table give empty texts.
    std::vector<uint8_t> image = Build("1 one\n2 two\n", false);
    const size_t page = 10;   // header 8 + one size word
    Put16(image, page + 2 * 1, 0xFFF0);
    Put16(image, page + 2 * 2, 3);
    {
        Table t(image);
        ASSERT_EQ(t.error, kErrOk);
        EXPECT_STREQ(ResTextByIdIn(1, t.file), "");
        EXPECT_EQ(Copy(2, t.file), "");
    }
    // A plain text without its terminator ends at the page's end.
    image = Build("1 one\n", false);
    image.pop_back();
    image.push_back('!');
    {
        Table t(image);
        ASSERT_EQ(t.error, kErrOk);
        EXPECT_EQ(std::string(ResTextByIdIn(1, t.file)), "one!");
    }
    // Compressed: a text whose codes never reach the zero character, and a
    // tree whose children lead outside it or loop, end at the page's end.
    image = Build("1 abcabcabc\n", true);
    const size_t treeAt = image.size() - 1024;
    std::vector<uint8_t> noEnd = image;
    for (size_t i = page + 512; i < treeAt - 4; ++i) {
        noEnd[i] = 0xFF;   // inverted: all zero bits, never the zero character
    }
    std::vector<uint8_t> badTree = image;
    for (size_t k = 0; k < 512; ++k) {
        Put16(badTree, treeAt + 2 * k, static_cast<uint16_t>(-300));
    }
    std::vector<uint8_t> loopTree = image;
    for (size_t k = 0; k < 512; ++k) {
        Put16(loopTree, treeAt + 2 * k, static_cast<uint16_t>(-1));
    }
    for (const auto* img : {&noEnd, &badTree, &loopTree}) {
        Table t(*img);
        ASSERT_EQ(t.error, kErrOk);
        std::string text = ResTextByIdIn(1, t.file);
        EXPECT_LE(text.size(), 8u * (treeAt - page));
        char small[4];
        EXPECT_LE(ResTextCopyIn(1, t.file, small, sizeof small), 3);
    }
}

// A page whose size is shorter than its offset table has no texts (the
// table is never read past the page), and the pages after it still read.
TEST(ResText, PagesShorterThanTheirIndexHoldNoTexts) {
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        std::vector<uint8_t> image = Build("1 one\n255 last\n300 three\n", compress);
        const size_t page0 = 12;   // header 8 + two size words
        const uint16_t size0 = static_cast<uint16_t>(image[8] | (image[9] << 8));
        for (uint16_t shortSize : {uint16_t{0}, uint16_t{1}, uint16_t{40}, uint16_t{511}}) {
            SCOPED_TRACE(shortSize);
            std::vector<uint8_t> cut = image;
            Put16(cut, 8, shortSize);
            cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(page0 + shortSize),
                      cut.begin() + static_cast<std::ptrdiff_t>(page0 + size0));
            Table t(cut);
            ASSERT_EQ(t.error, kErrOk);
            for (ResTextId id = 0; id < 256; ++id) {
                EXPECT_STREQ(ResTextByIdIn(id, t.file), "") << id;
                EXPECT_EQ(Copy(id, t.file), "") << id;
            }
            EXPECT_STREQ(ResTextByIdIn(300, t.file), "three");
        }
    }
}

// A file cut anywhere is refused or reads only what it holds: every text
// of it is empty, or no longer than its page allows.
TEST(ResText, EveryCutOfAFileIsRefusedOrReadsInsideIt) {
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        const std::vector<uint8_t> image = Build("1 one\n255 last\n300 three\n", compress);
        for (size_t length = 0; length < image.size(); ++length) {
            std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length));
            ResTextFile* f = nullptr;
            ErrCode e = ResTextParse(cut.data(), static_cast<uint32_t>(cut.size()), &f);
            if (e != kErrOk) {
                EXPECT_EQ(f, nullptr) << length;
                continue;
            }
            for (ResTextId id = 0; id < 2 * 256; ++id) {
                EXPECT_LE(std::string(ResTextByIdIn(id, f)).size(), 8 * length) << id;
                char small[8];
                EXPECT_LE(ResTextCopyIn(id, f, small, sizeof small), 7) << id;
            }
            ResTextFreeOther(f);
        }
    }
}

// The program's resource-text file carries a text for every number that the
// application core shows or reads: without one, an error box shows a bare
// number and a preset setting stays empty.
TEST(ResText, TheProgramFileHoldsTheCoreTexts) {
    ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
    std::vector<ResTextId> ids = {
        // Errors the core reports: memory, loading, the configuration file,
        // names, the codes that negative reports become, the undo log.
        9216, 9217, 9218, 9222, 9236, 9242, 9304, 9323, 9343, 9448, 9449, 9469, 9491, 9546,
        // Extension and file texts preset at start-up.
        3331, 3338, 3340, 3345, 3349, 3350, 3351, 3352,
    };
    for (ResTextId id = 7319; id <= 7340; ++id) {   // the 22 chart type names
        ids.push_back(id);
    }
    for (ResTextId id : ids) {
        EXPECT_TRUE(ResTextExists(id)) << "no text " << id;
    }
    ResTextFreeMain();
}

}  // namespace
