// A worksheet file may name add-ins it needs (for its @functions, say).
// Opened through Fil > Åpne, the file loads each one that is installed, by
// its name only: a folder the file gives is never followed, and one that
// cannot be found is said while the file opens all the same. Files are
// identified before they open the way every open identifies them.
#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>
#include <fstream>
#include <string>
#include <vector>

#include "commands/glue/filecmds.h"
#include "commands/glue/tests/menu_fixture.h"
#include "core/addin/host.h"
#include "core/files/holds.h"
#include "files/documents/document.h"
#include "platform/kernel/system.h"

namespace {

struct FileAddins : FileMenu {
    std::vector<uint8_t> Read(const std::string& name) {
        std::ifstream in(root / name, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A saved workbook of the current family with records naming add-ins
    // put right behind its first record.
    void NameAddins(const std::string& file, const std::vector<std::string>& addins) {
        std::vector<uint8_t> bytes = Read(file);
        ASSERT_GT(bytes.size(), 4u);
        const size_t first = 4u + static_cast<size_t>(bytes[2] | bytes[3] << 8);
        std::vector<uint8_t> records;
        for (const std::string& a : addins) {
            std::vector<uint8_t> data(a.begin(), a.end());
            data.push_back(0);
            wstest::Record(records, 32, data);
        }
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(first), records.begin(), records.end());
        Write(file, bytes);
    }
    // A1 asks the add-in's @function; A2 holds 5.
    void SaveWorkbook(const std::string& name) {
        wstest::Enter(wstest::At(0, 0), "@ADDINCALL(\"TDOUBLE\",21)");
        wstest::Enter(wstest::At(0, 1), "5");
        ASSERT_EQ(DocSaveFile(FileCurrent(), ("D:\\" + name).c_str(), {}), kErrOk);
        ASSERT_EQ(WorksheetEraseAll(), kErrOk);
    }
    static bool Loaded(const char* fileName) {
        for (const AddinListEntry* e : AddinLoadedList())
            if (e->spec.size() >= std::strlen(fileName) &&
                strcasecmp(e->spec.c_str() + e->spec.size() - std::strlen(fileName), fileName) == 0)
                return true;
        return false;
    }
    static bool LoadedFrom(const std::string& folder) {
        for (const AddinListEntry* e : AddinLoadedList())
            if (e->spec.rfind(folder, 0) == 0) return true;
        return false;
    }
};

TEST_F(FileAddins, AnInstalledAddinTheFileNamesIsLoadedByItsNameAlone) {
    ASSERT_FALSE(Loaded("TSTADDIN.DLL"));
    SaveWorkbook("FUNK.CW3");
    // The file names it with a folder of its own: only the name counts.
    NameAddins("FUNK.CW3", {"C:\\ANDRE\\STEDER\\TSTADDIN.DLL"});

    OpenTyped("funk.cw3");
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_NE(std::string(FileGetPath(FileCurrent())).find("FUNK"), std::string::npos);
    EXPECT_TRUE(Loaded("TSTADDIN.DLL"));
    EXPECT_FALSE(LoadedFrom("C:"));
    // The value the file kept was computed without the add-in: it is
    // computed again, as soon as the program is idle.
    main.RunUntilIdle();
    EXPECT_EQ(Current()["0:0:0"], "F@ADDINCALL(\"TDOUBLE\",21)=42");
    Screenshot("files_addin_loaded.png");

    // Saved again, the file still names it.
    ASSERT_EQ(DocSaveFile(FileCurrent(), nullptr, {}), kErrOk);
    const std::vector<uint8_t> bytes = Read("FUNK.CW3");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("TSTADDIN.DLL"), std::string::npos);
}

// An add-in the file names that is not installed is said by its name; a
// library the file points at outside the installed folders is never
// loaded, even when it is there. The file opens with its cells.
TEST_F(FileAddins, AnAddinThatIsNotInstalledIsSaidAndTheFileOpensAllTheSame) {
    // A library under the file's own folder, as a file could point at.
    std::filesystem::copy_file(std::filesystem::path(KrnProgramDir()) / "TSTADDIN.DLL", root / "FREMMED.DLL");
    SaveWorkbook("MANGLER.CW3");
    NameAddins("MANGLER.CW3", {"NOSUCH", "D:\\FREMMED.DLL"});

    UserClearMessageBoxes();
    OpenTyped("mangler.cw3");
    EXPECT_EQ(ErrorBoxText(), "Finner ikke tilleggsfilen FREMMED.");
    Screenshot("files_addin_missing.png");
    main.PressKey(VK_RETURN);
    EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_NE(std::string(FileGetPath(FileCurrent())).find("MANGLER"), std::string::npos);
    EXPECT_EQ(Current()["0:0:1"], "N5");
    Screenshot("files_addin_missing_after.png");
    EXPECT_FALSE(Loaded("FREMMED.DLL"));
    EXPECT_FALSE(LoadedFrom(root.string()));
}

// Before a file opens, the file layer asks the worksheet files whether it
// wants a password or is reserved: the answer is the identification's.
TEST_F(FileAddins, FilesAreIdentifiedBeforeTheyOpenAsEveryOpenIdentifiesThem) {
    wstest::Enter(wstest::At(0, 0), "1");
    ASSERT_EQ(DocSaveFile(FileCurrent(), "D:\\FRI.CW3", {}), kErrOk);
    char password[] = "hemmelig";
    DocSaveOptions withPassword;
    withPassword.newPassword = password;
    ASSERT_EQ(DocSaveFile(FileCurrent(), "D:\\LUKKET.CW3", withPassword), kErrOk);
    std::vector<uint8_t> reserved;
    wstest::Record(reserved, 0, wstest::Bof(0x1000, 1, 1, 1, 8 | 2));
    wstest::Record(reserved, 1, {});
    Write("DELT.CW3", reserved);
    Write("TEKST.CW3", {'t', 'e', 'k', 's', 't'});

    struct Case {
        const char* name;
        int password;
        int reservedByOther;
    } cases[] = {
        {"D:\\FRI.CW3", 0, 0},
        {"D:\\LUKKET.CW3", 1, 0},
        {"D:\\DELT.CW3", 0, 1},
        {"D:\\TEKST.CW3", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileSpec spec;
        ASSERT_EQ(FileSpecFromText(&spec, c.name), kErrOk);
        EXPECT_EQ(FileIsPasswordProtected(&spec, 0), c.password);
        EXPECT_EQ(FileIsReservedByOther(&spec, 0), c.reservedByOther);
    }
    // The file the program holds itself is reserved by nobody else, and
    // nothing is left open by the questions.
    EXPECT_TRUE(FileHandleIsClosed(*FileCurrentHandle()));
}

}  // namespace
