// The byte form of a drawn object, as the companion files and the private
// clipboard form carry it: the record's `size` bytes at their fixed
// offsets (little-endian), pointer fields written as zero, and for text
// objects the text behind them (u16 n, n bytes; a button's macro block
// then: u16 m, m bytes, u8).
//
// Making an object from bytes is done here and only here, and it trusts
// nothing: the size must be the kind's, a shape's point count must fill
// it, texts must lie inside the bytes given, a group must name a member
// chain the reader holds and that no other group took, groups nest at most
// 8 deep. Pointer fields are never read: a chart gets the graphic its
// reader found by name and a fresh layer context, a text object its text
// from the bytes, an add-in object no callback.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "display/objects/objects.h"

// What the reader holds for the groups of a sheet: the member chains read
// so far, by group id.
struct DrawRecordGroup {
    uint16_t id = 0;
    DrawObject* members = nullptr;
    bool taken = false;
};
struct DrawRecordIn {
    DrawRecordGroup* groups = nullptr;
    int groupCount = 0;
    void* graphic = nullptr;   // a chart object's graphic, found by name
    void* data = nullptr;      // a picture's data record
};
constexpr int kDrawGroupLevels = 8;

// Bytes needed for the object's byte form.
uint32_t DrawObjRecordBytesSize(const DrawObject* object);
// Writes the byte form into out (capacity bytes); the bytes written, 0 when
// it does not fit.
uint32_t DrawObjToRecordBytes(const DrawObject* object, uint8_t* out, uint32_t capacity);
// Makes an object from length bytes: 0 and *out the new object (in no
// list; a group owns the members it took), 9287 for a malformed record,
// 9218 when memory is exhausted. *used gets the bytes the record took
// (null: not wanted).
ErrCode DrawObjFromRecordBytes(const uint8_t* bytes, uint32_t length, DrawRecordIn* in, DrawObject** out,
                               uint32_t* used = nullptr);

// A chart object's fresh layer context is made by the drawing layer.
struct DrawRecordHooks {
    int (*chartContextNew)(DrawObject* chartObject) = nullptr;
};
void DrawRecordHooksSet(const DrawRecordHooks& hooks);
