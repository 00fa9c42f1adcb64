// Resources of our modules.
//
// The resource compiler (tools/rc) turns a resource script into C++ source
// that defines the module's resource directory:
//
//   extern "C" const KrnResource CalcoraResources[];
//   extern "C" const uint16_t CalcoraResourceCount;
//
// Each entry has a numeric type (typeName null) or a named one, a numeric id
// (name null) or a name, and the bytes of the resource. LockResource gives
// these bytes, in the 16-bit Windows binary formats, all little-endian:
//
// RT_MENU (4): u16 version 0, u16 header size 0, then the items in order.
//   A popup is u16 flags (MF_POPUP 0x0010 | options), NUL-terminated text,
//   followed by its own items. A command item is u16 flags, u16 id,
//   NUL-terminated text; a separator is flags 0, id 0 and an empty text.
//   The last item of each level has MF_END (0x0080) in its flags. Options:
//   GRAYED 0x0001, INACTIVE 0x0002, CHECKED 0x0008, MENUBARBREAK 0x0020,
//   MENUBREAK 0x0040, HELP 0x4000. Texts keep '&' and '\t' as written.
// RT_ACCELERATOR (9): 5-byte entries: u8 flags (FVIRTKEY 0x01, FNOINVERT
//   0x02, FSHIFT 0x04, FCONTROL 0x08, FALT 0x10; 0x80 on the last entry),
//   u16 key (virtual key, or character code; "^A" gives 1), u16 command id.
// RT_DIALOG (5): header: u32 style, u8 item count, i16 x, y, cx, cy (dialog
//   units), menu name, class name, caption; if style has DS_SETFONT (0x40):
//   u16 point size, NUL-terminated face name. A name field is either a
//   NUL-terminated text (empty: none) or 0xFF followed by a u16 number (menu
//   only). Then each item: i16 x, y, cx, cy, u16 id, u32 style, class: one
//   byte 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll
//   bar, 0x85 combo box, or a NUL-terminated class name; text: NUL-terminated
//   (for ICON controls the icon's name, or "#n" for a number); u8 count of
//   creation bytes (always 0).
// RT_STRING (6): block n holds ids (n-1)*16 .. (n-1)*16+15: 16 entries of
//   u8 length and that many bytes (no NUL; length 0 for a missing string).
// RT_RCDATA (10) and named/custom types: the bytes as written: numbers as
//   u16 (u32 with an L suffix), strings without a NUL unless written ("\0").
// RT_BITMAP (2): a bitmap file without its 14-byte file header: the
//   BITMAPINFOHEADER (40 bytes), the colour table, the bits (a DIB).
// RT_GROUP_ICON (14): u16 0, u16 type 1, u16 count, then 14-byte entries:
//   u8 width, u8 height, u8 colour count, u8 0, u16 planes, u16 bit count,
//   u32 bytes, u16 id of the RT_ICON (3) resource holding that image
//   (BITMAPINFOHEADER with doubled height, colours, XOR bits, AND mask).
// RT_GROUP_CURSOR (12): u16 0, u16 type 2, u16 count, then 14-byte entries:
//   u16 width, u16 height (doubled), u16 planes, u16 bit count, u32 bytes,
//   u16 id of the RT_CURSOR (1) resource: u16 hot-spot x, u16 hot-spot y,
//   then the image as for icons.
// Icon and cursor image ids are numbered from 1 in each module.
#pragma once

#include <cstdint>

#include "platform/kernel/memory.h"
#include "platform/types.h"

struct KrnResource {
    const char* typeName;   // named type, or nullptr
    uint16_t typeId;        // numeric type when typeName is null
    const char* name;       // named resource, or nullptr
    uint16_t id;            // numeric id when name is null
    const uint8_t* data;
    uint32_t size;
};

// The directory the resource compiler emits. A program built with
// calcora_add_resources hands these to KrnInitProgram.
extern "C" const KrnResource CalcoraResources[];
extern "C" const uint16_t CalcoraResourceCount;

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

// Names: MAKEINTRESOURCE(n), "#n", or a name (matched without regard to
// case). Types the same way.
HRSRC FindResource(HINSTANCE module, LPCSTR name, LPCSTR type);
// A moveable global block holding a copy of the bytes; loading the same
// resource again answers the same block and counts one more use.
HGLOBAL LoadResource(HINSTANCE module, HRSRC res);
void* LockResource(HGLOBAL mem);
inline BOOL UnlockResource(HGLOBAL mem) { return GlobalUnlock(mem); }
// FALSE when freed (or one use fewer), TRUE when mem was no loaded resource.
BOOL FreeResource(HGLOBAL mem);
DWORD SizeofResource(HINSTANCE module, HRSRC res);
// String id of the module's string table into buffer (cut to size - 1 and
// NUL-terminated); answers the characters copied, 0 when there is none.
int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size);

// A loader that LoadResource calls for one type of one module instead of the
// default one. It gets the resource's block when it is loaded already (or
// was discarded), else 0, and answers the block to use (0 on failure); it
// may read KrnResourceBytes or call the loader it replaced.
using RSRCHDLRPROC = HGLOBAL (*)(HGLOBAL mem, HINSTANCE module, HRSRC res);
// Answers the previous loader: KrnDefaultResourceHandler when none was set.
RSRCHDLRPROC SetResourceHandler(HINSTANCE module, LPCSTR type, RSRCHDLRPROC proc);
// The default loader: a moveable, discardable global block with a copy of
// the bytes.
HGLOBAL KrnDefaultResourceHandler(HGLOBAL mem, HINSTANCE module, HRSRC res);
// The read-only bytes of a resource (nullptr when unknown).
const uint8_t* KrnResourceBytes(HINSTANCE module, HRSRC res, DWORD* size);
