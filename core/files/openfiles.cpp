#include "core/files/openfiles.h"

#include <vector>

namespace {

struct OpenFileRecord {
    FileId number = 0;
    uint16_t lastSheet = 0;
    bool modified = false;
    bool locked = false;
    std::string path;
};

struct FileList {
    std::vector<OpenFileRecord> files;
    FileId lastNumber = -1;
    int lastFound = -1;
};

FileList& List() {
    static FileList list = [] {
        FileList l;
        OpenFileRecord r;
        r.number = 0;
        l.files.push_back(r);
        l.lastNumber = 0;
        return l;
    }();
    return list;
}

int IndexOf(FileId n) {
    auto& l = List();
    for (size_t i = 0; i < l.files.size(); ++i) {
        if (l.files[i].number == n) {
            l.lastFound = static_cast<int>(i);
            return static_cast<int>(i);
        }
    }
    return -1;
}

int FirstSheetAt(int index) {
    return index == 0 ? 0 : List().files[index - 1].lastSheet + 1;
}

}  // namespace

void FileListReset() {
    auto& l = List();
    l.files.clear();
    OpenFileRecord r;
    r.number = 0;
    l.files.push_back(r);
    l.lastNumber = 0;
    l.lastFound = -1;
}

ErrCode FileListAppend(uint16_t sheets, const char* path, FileId* out) {
    auto& l = List();
    int used = SheetLastInUse() + 1;
    if (sheets == 0 || used + sheets > kMaxSheetsInAll) return kErrTooManySheets;
    OpenFileRecord r;
    // File numbers are unique among open files; hand out the next free one.
    FileId n = static_cast<FileId>(l.lastNumber + 1);
    while (n < 0 || IndexOf(n) >= 0) n = static_cast<FileId>(n < 0 ? 0 : n + 1);
    r.number = n;
    r.lastSheet = static_cast<uint16_t>(used + sheets - 1);
    r.path = path ? path : "";
    l.files.push_back(r);
    l.lastNumber = n;
    if (out) *out = n;
    return kErrOk;
}

ErrCode FileListRemove(FileId n) {
    auto& l = List();
    int i = IndexOf(n);
    if (i < 0) return kErrOk;
    int span = l.files[i].lastSheet - FirstSheetAt(i) + 1;
    l.files.erase(l.files.begin() + i);
    for (size_t k = i; k < l.files.size(); ++k) l.files[k].lastSheet = static_cast<uint16_t>(l.files[k].lastSheet - span);
    return kErrOk;
}

ErrCode FileSheetsInsert(FileId n, uint16_t count) {
    auto& l = List();
    int i = IndexOf(n);
    if (i < 0) return kErrOk;
    if (SheetLastInUse() + 1 + count > kMaxSheetsInAll) return kErrTooManySheets;
    for (size_t k = i; k < l.files.size(); ++k) l.files[k].lastSheet = static_cast<uint16_t>(l.files[k].lastSheet + count);
    return kErrOk;
}

bool FileIsOpenNumber(FileId n) { return n >= 0 && IndexOf(n) >= 0; }

int FileFirstSheet(FileId n) {
    int i = n >= 0 ? IndexOf(n) : -1;
    return i < 0 ? -1 : FirstSheetAt(i);
}

int FileLastSheetIndex(FileId n) {
    int i = n >= 0 ? IndexOf(n) : -1;
    return i < 0 ? -1 : List().files[i].lastSheet;
}

int FileSheetSpan(FileId n) {
    int i = n >= 0 ? IndexOf(n) : -1;
    return i < 0 ? 0 : List().files[i].lastSheet - FirstSheetAt(i) + 1;
}

bool FileSheetRange(FileId n, int* first, int* last) {
    int i = n >= 0 ? IndexOf(n) : -1;
    if (i < 0) return false;
    if (first) *first = FirstSheetAt(i);
    if (last) *last = List().files[i].lastSheet;
    return true;
}

int SheetLastInUse() {
    auto& l = List();
    return l.files.empty() ? 0 : l.files.back().lastSheet;
}

FileId FileOfSheet(int sheet) {
    auto& l = List();
    if (sheet < 0) return -1;
    for (size_t i = 0; i < l.files.size(); ++i) {
        if (l.files[i].lastSheet >= sheet) {
            l.lastFound = static_cast<int>(i);
            return l.files[i].number;
        }
    }
    return -1;
}

int FileFirstSheetOfSheet(int sheet) {
    FileId n = FileOfSheet(sheet);
    return n < 0 ? -1 : FileFirstSheet(n);
}

FileId FileNextNumber(FileId n) {
    int i = IndexOf(n);
    auto& l = List();
    return (i < 0 || i + 1 >= static_cast<int>(l.files.size())) ? -1 : l.files[i + 1].number;
}

FileId FilePrevNumber(FileId n) {
    int i = IndexOf(n);
    return i <= 0 ? -1 : List().files[i - 1].number;
}

int FileCount() { return static_cast<int>(List().files.size()); }

FileId FileNumberAt(int index) {
    auto& l = List();
    return (index < 0 || index >= static_cast<int>(l.files.size())) ? -1 : l.files[index].number;
}

const char* FilePath(FileId n) {
    int i = IndexOf(n);
    return i < 0 ? "" : List().files[i].path.c_str();
}

void FileSetModified(FileId n, bool modified) {
    auto& l = List();
    int i = n == -2 ? static_cast<int>(l.files.size()) - 1 : IndexOf(n);
    if (i >= 0) l.files[i].modified = modified;
}

bool FileIsModified(FileId n) {
    int i = IndexOf(n);
    return i >= 0 && List().files[i].modified;
}

void FileSetLocked(FileId n, bool locked) {
    int i = IndexOf(n);
    if (i >= 0) List().files[i].locked = locked;
}

bool FileIsLocked(FileId n) {
    int i = IndexOf(n);
    return i >= 0 && List().files[i].locked;
}
