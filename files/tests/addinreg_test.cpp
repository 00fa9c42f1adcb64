// The add-in registry file: its directory and entries reach the add-in
// manager; other files are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/records/addinreg.h"
#include "files/tests/workbook_fixture.h"

namespace {

// Reads a hand-built registry file, and then a saved worksheet, through WsAddinRegistryRead with a
// sink whose two callbacks append to one vector, so that the comparison covers the order of the
// calls as well as their texts.
class AddinRegistry : public wstest::WorkbookTest {
protected:
    ErrCode ReadFile(const char* name, std::vector<std::string>* seen) {
        FileSpec spec;
        EXPECT_EQ(FileSpecFromText(&spec, name), 0);
        FileHandle h;
        // A failed open is reported as kErrFileNoFile whatever code it gave, and the reader is
        // then not called.
        if (FileOpenRead(&spec, &h, false)) return kErrFileNoFile;
        AddinRegistrySink sink;
        sink.ctx = seen;
        sink.directory = [](void* ctx, const char* text) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(std::string("dir ") + text);
            return kErrOk;
        };
        sink.entry = [](void* ctx, const uint8_t* data, uint16_t length) {
            // An entry comes as bytes with a length, and the records below hold "one" and "two"
            // without a zero byte, so the length has to bound the string.
            static_cast<std::vector<std::string>*>(ctx)->push_back(
                "entry " + std::string(reinterpret_cast<const char*>(data), length));
            return kErrOk;
        };
        ErrCode e = WsAddinRegistryRead(&h, sink);
        FileClose(&h);
        return e;
    }
};

TEST_F(AddinRegistry, TheDirectoryAndEveryEntryAreHandedOn) {
    std::vector<uint8_t> f;
    wstest::Record(f, 0, {0x00, 0x20});
    wstest::Record(f, 2, {'C', ':', '\\', 'A', 'D', 'D', 0});
    wstest::Record(f, 3, {'o', 'n', 'e'});
    wstest::Record(f, 4, {9, 9});   // a later type is passed over
    wstest::Record(f, 3, {'t', 'w', 'o'});
    wstest::Record(f, 1, {});
    Write("ADDINS.REG", f);
    std::vector<std::string> seen;
    ASSERT_EQ(ReadFile("D:\\ADDINS.REG", &seen), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"dir C:\\ADD", "entry one", "entry two"}));

    // A worksheet is not a registry file.
    wstest::Enter(wstest::At(0, 0), "1");
    ASSERT_EQ(DocSaveFile(OnlyFile(), "D:\\BOOK.CW3", {}), 0);
    // Without this the three texts of the first read would still be there and fail the check for
    // an empty list.
    seen.clear();
    EXPECT_EQ(ReadFile("D:\\BOOK.CW3", &seen), kErrNotExpectedKind);
    EXPECT_TRUE(seen.empty());
}

}  // namespace
