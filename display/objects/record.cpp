#include "display/objects/record.h"

namespace {
DrawRecordHooks g_recordHooks;
}  // namespace

void DrawRecordHooksSet(const DrawRecordHooks& hooks) { g_recordHooks = hooks; }

uint32_t DrawObjRecordBytesSize(const DrawObject* object) { return object != nullptr ? object->size : 0; }

uint32_t DrawObjToRecordBytes(const DrawObject*, uint8_t*, uint32_t) { return 0; }

ErrCode DrawObjFromRecordBytes(const uint8_t*, uint32_t, DrawRecordIn*, DrawObject** out, uint32_t* used) {
    if (out) *out = nullptr;
    if (used) *used = 0;
    return kErrLinkNotWorksheet;
}
