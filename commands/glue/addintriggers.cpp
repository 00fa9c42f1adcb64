// Dialog trigger actions of the add-in page: attach the add-in named in
// its field, detach it or every add-in, and list the attached ones as the
// page opens. Each change is recorded as the macro command that does it,
// the name quoted as the macro language quotes, so that playing the
// transcript back attaches and detaches the same add-ins.
#include <string>
#include <vector>

#include "commands/glue/rangeglue.h"
#include "commands/glue/triggers.h"
#include "commands/macro/recorder.h"
#include "core/addin/host.h"
#include "core/app/errors.h"

namespace {

constexpr uint16_t kActionAttach = 1630;
constexpr uint16_t kActionDetach = 1631;
constexpr uint16_t kActionDetachAll = 1632;
// The page's list of attached add-ins, filled as it opens.
constexpr uint16_t kActionAddinsFill = 1919;

constexpr uint16_t kCmdAddinAttach = 3818;
constexpr uint16_t kCmdAddinDetachAll = 3819;
constexpr uint16_t kCmdAddinDetach = 3820;

// The add-in name field holds up to 512 bytes.
constexpr size_t kNameField = 512;

// An add-in's failure with its own text has made that text current
// already (the answer -2); any other failure is shown by its number.
int32_t Shown(ErrCode e) {
    if (e == static_cast<ErrCode>(-2)) {
        ErrShowBox();
        return 0;
    }
    return RangeDlgShown(e);
}

int32_t Attach(TriggerControls& c) {
    std::string name = RangeDlgText(c, 0, kNameField);
    ErrCode e = AddinAttachNamed(name.c_str());
    if (e > 2) return Shown(e);
    MacroRecordLine("{%m \"%s\"}", 0, kCmdAddinAttach, name.c_str());
    return Shown(kErrOk);
}

int32_t Detach(TriggerControls& c) {
    std::string name = RangeDlgText(c, 0, kNameField);
    if (ErrCode e = AddinDetachNamed(name.c_str())) return Shown(e);
    MacroRecordLine("{%m \"%s\"}", 0, kCmdAddinDetach, name.c_str());
    return Shown(kErrOk);
}

int32_t DetachAll() {
    if (ErrCode e = AddinDetachAll(kScopeProgram)) return Shown(e);
    MacroRecordLine("{%m}", 0, kCmdAddinDetachAll);
    return Shown(kErrOk);
}

int32_t Fill(TriggerControls& c) {
    if (c.Count() < 1) return 0;
    for (const std::string& name : AddinAttachedNames(kScopeProgram)) c.ListAdd(0, name.c_str());
    return 0;
}

}  // namespace

int32_t FrameAddinDialogAction(uint16_t action, TriggerControls& c) {
    switch (action) {
        case kActionAttach:
            return Attach(c);
        case kActionDetach:
            return Detach(c);
        case kActionDetachAll:
            return DetachAll();
        case kActionAddinsFill:
            return Fill(c);
        default:
            return kFrameActionUnknown;
    }
}
