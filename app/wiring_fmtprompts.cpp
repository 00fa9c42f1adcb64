// The wiring of the formatting module's attribute commands: the links of
// the document hear of the ranges they changed.
#include "app/wiring_parts.h"

#include "exchange/links/binding.h"
#include "print/fmtattrs.h"

namespace wiring {

void WireFormatPrompts() {
    FmtAttrHooks h;
    h.linksNotify = [](int kind, const RangeRect& range) {
        LinkChange change;
        change.hasRange = true;
        change.range = RangeRecordFromRect(range);
        LinksNotifyChange(kind, change);
    };
    FmtAttrHooksSet(h);
}

}  // namespace wiring
