// What the record tests of companions share: a worksheet of two sheets with
// its format layer, drive D: mapped to a folder of the test's own where the
// companions are written, a small body loop that writes and reads records
// through the record readers and writers alone, hand-made record bytes, and
// the independent Python reader that every companion written is put to.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "display/layer/layerlink.h"
#include "display/paint/cellattrs.h"
#include "files/companion/records.h"
#include "files/companion/tables.h"
#include "model/attrs/attrs.h"
#include "model/attrs/stylepool.h"
#include "platform/dos/dos.h"
#include "platform/dos/testapi.h"
#include "print/fmtfile.h"
#include "testsupport/font_fixture.h"

namespace companiontest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes* b, uint32_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes* b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline Bytes Record(int type, const Bytes& body) {
    Bytes r;
    Put16(&r, static_cast<uint32_t>(type));
    Put16(&r, static_cast<uint32_t>(body.size()));
    r.insert(r.end(), body.begin(), body.end());
    return r;
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The header of a companion of the current form (span: last sheet minus
// first) or of the sheet form with its six fixed records.
inline Bytes Header(int kind, int span) {
    Bytes body;
    if (kind == kFmtKindCurrent) {
        Put16(&body, 0x8007);
        Put16(&body, 1);
        body.insert(body.end(), {0, 0, 0, 0, 255, static_cast<uint8_t>(span)});
        Put16(&body, 8191);
        body.insert(body.end(), {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        return Record(0, body);
    }
    Put16(&body, 0x8006);
    return Cat({Record(0, body), Record(2, {0x10, 0x03}), Record(131, {0}), Record(132, {0}), Record(133, {0}),
                Record(134, {0}), Record(135, {0, 0}), Record(136, {0, 0}), Record(137, {0})});
}
inline Bytes EndRecord() { return Record(1, {}); }

// The Python reader's verdict on a companion: "" when it holds together,
// else what the reader said.
inline std::string CompanionReaderVerdict(const std::string& path) {
    // The tests run somewhere below the checkout: look upwards for it.
    const std::filesystem::path rel = std::filesystem::path("scripts") / "companion_reader.py";
    std::filesystem::path script;
    std::error_code ec;
    for (std::filesystem::path dir = std::filesystem::current_path(ec); !dir.empty(); dir = dir.parent_path()) {
        if (std::filesystem::exists(dir / rel, ec)) {
            script = dir / rel;
            break;
        }
        if (dir == dir.parent_path()) break;
    }
    if (script.empty()) return "no " + rel.string() + " above the test's folder";
    std::string command = "python3 '" + script.string() + "' '" + path + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return "python3 did not start";
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    int status = pclose(p);
    if (status == 0) return "";
    return out.empty() ? "exit " + std::to_string(status) : out;
}

// File 0 with sheets 0-1 as the worksheet, its companions under D:.
class CompanionRecordsTest : public testsupport::FontTableFixture {
protected:
    std::filesystem::path root;

    void SetUp() override {
        testsupport::FontTableFixture::SetUp();
        ASSERT_EQ(FmtSheetLayersCreate(0, 2, FmtLayerOfFile(0)), kErrOk);
        DosCloseAll();
        static int counter = 0;
        root = std::filesystem::path(std::getenv("CALCORA_HOME")) /
               ("companions" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root);
        ASSERT_EQ(DosMapDrive(3, root.c_str()), 0);
        ASSERT_EQ(DosSetCurrentDrive(3), 0);
    }
    void TearDown() override {
        FmtHeldDrop(0);
        FmtIo() = FmtCompanionIo{};
        DosCloseAll();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        FmtSheetLayersFreeAll();
        testsupport::FontTableFixture::TearDown();
    }

    std::string HostPath(const char* name) const { return (root / name).string(); }
    static std::string DosPath(const char* name) { return std::string("D:\\") + name; }

    void Start(int kind, bool writing, uint16_t flags = 0xFFFF, bool container = false) {
        FmtCompanionIo io;
        io.file = 0;
        io.kind = kind;
        io.version = kind == kFmtKindCurrent ? 0x8007 : 0x8006;
        io.flags = flags;
        io.container = container;
        io.writing = writing;
        io.first = 0;
        io.last = kind == kFmtKindCurrent ? 1 : 0;
        io.sheet = 0;
        FmtIo() = io;
        FmtRecordsBegin();
    }

    // Writes a companion: header, the writers called with (0, type) in
    // order, the end record. Answers what the close answered.
    int Write(const char* name, int kind, const std::vector<std::pair<int, int (*)(int, int)>>& writers,
              bool container = false) {
        Start(kind, true, 0xFFFF, container);
        FmtFileUse(FmtFileSink::kFile);
        if (FmtFileOpen(DosPath(name).c_str(), kFmtOpenCreate) != 0) return -1;
        Bytes header = Header(kind, FmtIo().last - FmtIo().first);
        FmtFileWrite(header.data(), static_cast<int>(header.size()));
        for (const auto& [type, writer] : writers) writer(0, type);
        FmtFileWriteWord(1);
        FmtFileWriteWord(0);
        return FmtFileClose();
    }

    void WriteBytes(const char* name, const Bytes& bytes) {
        std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    Bytes ReadBytes(const char* name) const {
        std::ifstream in(root / name, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Reads a companion through the rows of the read table: the first
    // nonzero answer of a reader, 0 when the body was read to its end, -1
    // when it did not open or its header is not one.
    int Read(const char* name, int kind, uint16_t flags = 0xFFFF, bool container = false) {
        Start(kind, false, flags, container);
        FmtFileUse(FmtFileSink::kFile);
        if (FmtFileOpen(DosPath(name).c_str(), kFmtOpenRead) != 0) return -1;
        int answer = 0;
        if (FmtFileReadWord() != 0) answer = -1;
        int length = FmtFileReadWord();
        if (answer == 0 && length >= 0) FmtFileSkip(length);
        while (answer == 0) {
            int type = FmtFileReadWord();
            length = FmtFileReadWord();
            if (type == 1 || type < 0 || length < 0) break;
            const FmtReadRow* row = FmtReadRowOf(type);
            if (row == nullptr || (row->mask & flags) == 0 || row->reader == nullptr) {
                FmtFileSkip(length);
                continue;
            }
            answer = row->reader(length, type);
        }
        if (answer >= 0) answer = FmtRecordsEnd(answer);
        FmtFileClose();
        return answer;
    }

    // The classic code of a cell's style, as the display packs it.
    static uint32_t CodeAt(int sheet, int row, int column) {
        FmtSheetSelect(sheet);
        uint8_t style[kStyleRecordSize];
        CellStyleGet(sheet, row, column, style);
        return CellAttrWord(style);
    }
    // Columns [first, last] of a row take the style a classic code comes
    // back as.
    static void Style(int sheet, int row, int first, int last, uint32_t code) {
        FmtSheetSelect(sheet);
        uint8_t style[kStyleRecordSize];
        FmtAttrsForCell(style, nullptr, code);
        StyleRecordSet(sheet, row, first, last, style);
    }
    static void StyleRecordSet(int sheet, int row, int first, int last, const uint8_t* style) {
        uint16_t index = 0;
        ASSERT_EQ(StylePoolAdd(SheetStylePool(sheet), style, &index), kErrOk);
        AttrWord words[kColumns];
        RowHeader header;
        RowAttrExpand(sheet, row, words, &header);
        for (int c = first; c <= last; ++c) words[c] = AttrWithStyle(words[c], index);
        ASSERT_EQ(RowAttrWordsSet(sheet, row, words, header), kErrOk);
    }
    // Every cell of both sheets without a style, as in a worksheet just
    // opened without its companion.
    static void ForgetStyles() {
        AttrTerm();
        ASSERT_EQ(AttrInit(false), kErrOk);
    }
};

}  // namespace companiontest
