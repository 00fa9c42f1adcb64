// The wiring of range pictures: the clipboard's picture formats record the
// copied range through the print subsystem's range-picture service and play
// it into a metafile, a bitmap or a packed bitmap; a pasted picture becomes
// a picture object on the target's sheet. Until the drawing layer keeps
// pictures itself, the object is a picture-kind object of the sheet's list
// whose picture handle is kept here.
#include "app/wiring_parts.h"

#include <map>
#include <vector>

#include "display/objects/objects.h"
#include "model/attrs/fonttable.h"
#include "platform/win.h"
#include "print/pictures.h"

namespace wiring {

namespace {

ErrCode RecordRange(const RangeRecord& source, std::vector<uint8_t>* data) {
    return PictureChunkWrite(0x2800, source, data, 0, 0, static_cast<int>(AddrSheet(source.start)));
}

ErrCode RenderPicture(const uint8_t* data, uint32_t size, UINT format, HGLOBAL* result) {
    PictureRenderBlock render;
    ErrCode e = kErrPictureCopy;
    if (format == CF_METAFILEPICT) {
        e = PicturePlayMetafile(data, size, &render);
        if (e != kErrOk && render.metafilePict != 0) {
            DeleteMetaFile(render.metafile);
            GlobalFree(render.metafilePict);
            render.metafilePict = 0;
        }
        *result = render.metafilePict;
    } else if (format == CF_BITMAP || format == CF_DIB) {
        e = PicturePlayBitmap(data, size, &render, static_cast<int>(format));
        *result = format == CF_BITMAP ? render.bitmap : render.dib;
    }
    return e;
}

ErrCode AcceptPicture(const RangeRecord& target, const uint8_t* data, uint32_t size, UINT format) {
    PicturePasteBlock paste;
    paste.target = target;
    paste.data = data;
    paste.size = size;
    if (format == CF_METAFILEPICT) return PictureAcceptMetafile(&paste);
    return PictureAcceptBitmap(&paste, static_cast<int>(format));
}

ErrCode AcceptBitmap(const RangeRecord& target, HBITMAP bitmap) {
    PicturePasteBlock paste;
    paste.target = target;
    paste.bitmap = bitmap;
    return PictureAcceptBitmap(&paste, CF_BITMAP);
}

// The pictures of the objects made here.
std::map<const DrawObject*, std::pair<int, uint16_t>>& Pictures() {
    static std::map<const DrawObject*, std::pair<int, uint16_t>> kept;
    return kept;
}

int CreatePictureObject(int toolCode, uint16_t picture, int16_t width, int16_t height, const RangeRecord& target,
                        int) {
    const int sheet = static_cast<int>(AddrSheet(target.start));
    if (SheetObjectList(sheet) == nullptr && SheetObjectHeaderNew(sheet) == nullptr) return 0;
    DrawObject* o = DrawObjectNew(sizeof(DrawObject));
    if (o == nullptr) return 0;
    const int oldSheet = FmtCurrentSheet();
    FmtSheetSelect(sheet);
    o->kind = kDrawKindText;
    o->place = target;
    // Anchored at the target's first cell, its size in pixels.
    o->anchor[DrawAnchor::kFirstRow] = static_cast<uint8_t>(AddrRow(target.start));
    o->anchor[DrawAnchor::kFirstRow + 1] = static_cast<uint8_t>(AddrRow(target.start) >> 8);
    o->anchor[DrawAnchor::kFirstColumn] = static_cast<uint8_t>(AddrColumn(target.start));
    o->anchor[14] = static_cast<uint8_t>(width);
    o->anchor[15] = static_cast<uint8_t>(width >> 8);
    o->anchor[16] = static_cast<uint8_t>(height);
    o->anchor[17] = static_cast<uint8_t>(height >> 8);
    int number = DrawObjectLink(o, static_cast<uint8_t>(toolCode), 0);
    ErrCode e = DrawObjectInsert(o, 0);
    FmtSheetSelect(oldSheet);
    if (e != kErrOk) {
        DrawObjectFree(o);
        return 0;
    }
    Pictures()[o] = {toolCode, picture};
    return number != 0 ? number : 1;
}

}  // namespace

void WirePictures() {
    ClipPictureHooks clip;
    clip.record = RecordRange;
    clip.render = RenderPicture;
    clip.accept = AcceptPicture;
    clip.acceptBitmap = AcceptBitmap;
    ClipPictureHooksSet(clip);
    PictureObjectHooks objects;
    objects.create = CreatePictureObject;
    PictureObjectHooksSet(objects);
}

}  // namespace wiring
