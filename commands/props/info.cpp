// Category 0x2000: texts of the program, the current file and its
// document information.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/props/props.h"
#include "core/app/config.h"
#include "core/app/restext.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "model/attrs/fmtcmds.h"
#include "model/views/viewquery.h"
#include "platform/win.h"

namespace {

struct DocText {
    uint16_t property;
    uint16_t kind;     // the file's document-information text kind
    size_t limit;      // longest text an apply takes; 0: read only
};
const DocText kDocTexts[] = {
    {41, 1, 256}, {42, 2, 256}, {43, 3, 256}, {44, 0, 256}, {51, 4, 2048}, {47, 5, 0}, {54, 9, 0},
};

const DocText* DocTextOf(uint16_t property) {
    for (const DocText& d : kDocTexts) {
        if (d.property == property) return &d;
    }
    return nullptr;
}

// The default directory follows the one the program started in while the
// fixed-default flag is set; the configuration file then keeps no
// directory of its own.
ErrCode DefaultDirSet(const char* text) {
    if (*text == 0) {
        if (ErrCode e = FileSetDefaultDir(PropBuiltInDefaultDir(), 78)) return e;
        CfgValues.followWorkDir = true;
        return IniPutString(kCfgSection, "DEFAULT_DIR", "") ? kErrOk : kErrContainerWrite;
    }
    if (ErrCode e = FileSetDefaultDir(text, 78)) return e;
    CfgValues.followWorkDir = false;
    return IniPutString(kCfgSection, "DEFAULT_DIR", FileDefaultDir()) ? kErrOk : kErrContainerWrite;
}

const char* NameWithExtension(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

}  // namespace

bool PropDefaultDirFixed() { return CfgValues.followWorkDir; }
const char* PropBuiltInDefaultDir() { return CfgDirTexts[0]; }

// The editing time as the document information shows it: hours only from
// one hour on.
std::string PropEditTimeText(uint32_t minutes) {
    std::string text;
    if (minutes >= 60) {
        uint32_t hours = minutes / 60;
        text = std::to_string(hours) + " " + ResTextById(hours == 1 ? 7627 : 7628) + " ";
    }
    return text + std::to_string(minutes % 60) + " " + ResTextById(7626);
}

// A file size in kilobytes, rounded.
std::string PropFileSizeText(uint32_t bytes) {
    return std::to_string((bytes + 512) / 1024) + " " + ResTextById(7610);
}

ErrCode PropReadInfo(const PropCall& call) {
    uint16_t number = PropNumber(call.property);
    FileId n = FileCurrent();
    if (const DocText* d = DocTextOf(number)) {
        DocPropsBlock* block = FileGetDocProps(n);
        int index = DocPropTextIndex(d->kind);
        PropPutText(call, block != nullptr && index >= 0 ? block->text[index].c_str() : "");
        return kErrOk;
    }
    switch (number) {
        case 1: {
            // The sheet's zero display as its page's field shows it: "0"
            // when zeros show as numbers, empty when they show blank, else
            // the text shown in their place.
            char label[kZeroLabelMax + 1] = {};
            int length = GlobalZeroLabelGet(ModelPaneCurrentSheet(), label, sizeof label);
            PropPutText(call, length <= 0 ? "0" : std::strcmp(label, "\"") == 0 ? "" : label);
            return kErrOk;
        }
        case 2:
        case 50:
            PropPutText(call, PropDefaultDirFixed() ? "" : FileDefaultDir());
            return kErrOk;
        case 39:
            PropPutText(call, FileDefaultDir());
            return kErrOk;
        case 48:
            PropPutText(call, PropEditTimeText(FileEditMinutes(n)).c_str());
            return kErrOk;
        case 49: {
            FileSpec spec;
            FileInfo info{};
            const char* path = FileGetPath(n);
            if (*path == 0 || FileSpecFromText(&spec, path) != kErrOk || FileGetInfo(&spec, &info) != 0) {
                PropPutText(call, "");
            } else {
                PropPutText(call, PropFileSizeText(info.size).c_str());
            }
            return kErrOk;
        }
        case 55:
            PropPutText(call, NameWithExtension(FileGetPath(n)));
            return kErrOk;
        case 59: {
            char dir[130] = {};
            GetWindowsDirectory(dir, 128);
            size_t len = std::strlen(dir);
            if (len > 0 && dir[len - 1] != '\\') std::strcat(dir, "\\");
            PropPutText(call, dir);
            return kErrOk;
        }
        default:
            PropUnknown(call);
            return kErrOk;
    }
}

ErrCode PropApplyInfo(const PropCall& call) {
    uint16_t number = PropNumber(call.property);
    const char* text = call.buffer;
    if (const DocText* d = DocTextOf(number)) {
        if (d->limit == 0) return kErrOk;
        if (std::strlen(text) > d->limit) return kErrTextTooLong;
        ErrCode e = FileSetDocProp(FileCurrent(), d->kind, *text != 0 ? text : nullptr);
        if (e == kErrOk) FileMarkModified(FileCurrent());
        return e;
    }
    switch (number) {
        case 39:
            return *text != 0 ? DefaultDirSet(text) : kErrOk;
        case 50:
            return DefaultDirSet(text);
        default:
            return kErrOk;
    }
}
