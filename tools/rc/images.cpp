// BITMAP, ICON and CURSOR: a bitmap file loses its file header; an icon
// or cursor file becomes a group resource plus one resource per image.
#include "tools/rc/rc.h"

namespace rc {

// Drops the first 14 bytes of the file, so the resource starts at the info header whose size field
// was read at offset 14. Returns false after any failed step, without adding a resource.
bool Compiler::Bitmap(Resource& r) {
    r.typeId = 2;
    SkipLoadOptions();
    std::string file;
    std::vector<uint8_t> data;
    if (!String(&file) || !ReadFile(file, &data)) {
        return false;
    }
    // The size test comes first because the reads after it index the vector directly; a file needs
    // at least 54 bytes to pass.
    if (data.size() < 14 + 40 || data[0] != 'B' || data[1] != 'M' || Get32(data, 14) < 12) {
        Fail(Where(), file + " is not a bitmap file");
        return false;
    }
    r.data.assign(data.begin() + 14, data.end());
    return Add(std::move(r));
}

// Builds the group in r.data, a 6-byte header plus 14 bytes per image, while the pixels go into
// separate resources added along the way.
bool Compiler::IconOrCursor(Resource& r, bool cursor) {
    r.typeId = cursor ? 12 : 14;
    SkipLoadOptions();
    std::string file;
    std::vector<uint8_t> data;
    if (!String(&file) || !ReadFile(file, &data)) {
        return false;
    }
    if (data.size() < 6 || Get16(data, 0) != 0 || Get16(data, 2) != (cursor ? 2u : 1u)) {
        Fail(Where(), file + (cursor ? " is not a cursor file" : " is not an icon file"));
        return false;
    }
    uint32_t count = Get16(data, 4);
    // count comes from a 16-bit field, so the product cannot overflow; 3 images need at least 6 +
    // 48 = 54 bytes.
    if (count == 0 || 6 + count * 16 > data.size()) {
        Fail(Where(), file + ": bad image directory");
        return false;
    }
    Put16(r.data, 0);
    Put16(r.data, cursor ? 2 : 1);
    Put16(r.data, count);
    for (uint32_t i = 0; i < count; ++i) {
        size_t e = 6 + i * 16;
        uint32_t bytes = Get32(data, e + 8);
        uint32_t offset = Get32(data, e + 12);
        // Testing offset first keeps the subtraction from wrapping, and offset + bytes is never
        // formed, since it could overflow. The 40-byte minimum covers the header reads at offset +
        // 12 and offset + 14.
        if (offset > data.size() || bytes > data.size() - offset || bytes < 40) {
            Fail(Where(), file + ": image outside the file");
            return false;
        }
        uint32_t planes = Get16(data, offset + 12);
        uint32_t bitCount = Get16(data, offset + 14);
        Resource img;
        img.typeId = cursor ? 1 : 3;
        img.id = nextImage_++;
        if (cursor) {
            Put16(img.data, Get16(data, e + 4));  // hot spot
            Put16(img.data, Get16(data, e + 6));
        }
        img.data.insert(img.data.end(), data.begin() + offset, data.begin() + offset + bytes);
        // A stored size of 0 means 256. Cursor entries have 16-bit fields and take the real
        // number; icon entries keep the raw byte.
        uint32_t w = data[e] == 0 ? 256 : data[e];
        uint32_t h = data[e + 1] == 0 ? 256 : data[e + 1];
        if (cursor) {
            Put16(r.data, w);
            // The height is doubled in a cursor entry: a 32 by 32 cursor is written as 32 and 64.
            Put16(r.data, h * 2);
            Put16(r.data, planes);
            Put16(r.data, bitCount);
            // Counts the 4 hot spot bytes put in front of the image.
            Put32(r.data, bytes + 4);
        } else {
            Put8(r.data, data[e]);
            Put8(r.data, data[e + 1]);
            Put8(r.data, data[e + 2]);
            Put8(r.data, 0);
            Put16(r.data, planes);
            Put16(r.data, bitCount);
            Put32(r.data, bytes);
        }
        // This id is the only link from the group entry to its image resource.
        Put16(r.data, img.id);
        if (!Add(std::move(img))) {
            return false;
        }
    }
    return Add(std::move(r));
}

}  // namespace rc
