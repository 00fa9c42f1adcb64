// Category 0x9000: the names the file dialogs propose.
#include <cstring>

#include "commands/props/props.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "files/documents/document.h"

// Status starts at 0 and, for the properties that look at the current file's path, becomes
// kPropStatusDelivered only when that path is empty and a substitute is given.
ErrCode PropReadFile(const PropCall& call) {
    if (call.status != nullptr) *call.status = 0;
    FileId n = FileCurrent();
    const char* path = FileGetPath(n);
    switch (PropNumber(call.property)) {
        case 1345: {
            char name[kFileSpecBytes] = {};
            ErrCode e = MakeUniqueNameWithExt(name, sizeof name, nullptr);
            // On failure the caller gets both an empty text and the error code, so a partly built
            // name is never delivered.
            PropPutText(call, e == kErrOk ? name : "");
            return e;
        }
        case 1347:
        case 1348:
            // Both properties answer a named file with its full path; they differ only for an
            // unnamed one, a generated name against a fixed resource text.
            if (*path != 0) {
                PropPutText(call, path);
                return kErrOk;
            }
            if (call.status != nullptr) *call.status = kPropStatusDelivered;
            if (PropNumber(call.property) == 1347) {
                char name[kFileSpecBytes] = {};
                ErrCode e = MakeUniqueNameWithExt(name, sizeof name, nullptr);
                PropPutText(call, e == kErrOk ? name : "");
                return e;
            }
            PropPutText(call, FileText(3353));
            return kErrOk;
        case 1360: {
            const char* slash = std::strrchr(path, '\\');
            if (*path == 0 && call.status != nullptr) *call.status = kPropStatusDelivered;
            // C:\WORK\A.DAT yields A.DAT; a path without a backslash is given whole.
            PropPutText(call, *path == 0 ? FileText(3387) : (slash != nullptr ? slash + 1 : path));
            return kErrOk;
        }
        default:
            PropUnknown(call);
            return kErrOk;
    }
}
