// Test screenshots of a device context's pixels: an uncompressed PNG in
// the test's temporary folder (and a copy in $CALCORA_SHOTS when that is
// set, to look at after the run).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace testsupport {

// `at` gives the colour of each pixel of a width x height picture; the
// file goes into <temp>/<folder>/<name>.png. Answers the path written.
inline std::string PngShotWrite(const std::string& folder, const std::string& name, int width, int height,
                                const std::function<COLORREF(int, int)>& at) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        // Each row starts with filter type 0 (none), so its bytes are the plain colours: a 2 x 1
        // picture gives 1 + 2 * 3 = 7 bytes.
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            COLORREF c = at(x, y);
            raw.push_back(GetRValue(c));
            raw.push_back(GetGValue(c));
            raw.push_back(GetBValue(c));
        }
    }
    // Stored (uncompressed) deflate blocks inside a zlib stream.
    std::vector<uint8_t> z{0x78, 0x01};
    // Adler-32 over the raw rows, not over the block headers; reducing at each step keeps both
    // sums within 16 bits, as the packing below needs.
    uint32_t s1 = 1, s2 = 0;
    for (uint8_t b : raw) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    // A stored block's length field has 16 bits, so 100000 bytes go out as blocks of 65535 and
    // 34465.
    for (size_t pos = 0; pos < raw.size();) {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        // Only the last block carries the final bit; the type bits stay 0 for stored.
        z.push_back(pos + n == raw.size() ? 1 : 0);
        // Length, then its complement, low byte first: n = 7 gives 07 00 F8 FF.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    }
    // The checksum goes high byte first, unlike the block lengths.
    uint32_t adler = (s2 << 16) | s1;
    for (int i = 3; i >= 0; --i) z.push_back(static_cast<uint8_t>(adler >> (8 * i)));
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto be32 = [](std::vector<uint8_t>& o, uint32_t v) {
        for (int i = 3; i >= 0; --i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The length counts the data alone, while the CRC covers the type and the data.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(png, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        uint32_t crc = 0xFFFFFFFF;
        for (uint8_t b : body) {
            crc ^= b;
            // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial
            // is applied only for a set bit.
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        png.insert(png.end(), body.begin(), body.end());
        be32(png, ~crc);
    };
    std::vector<uint8_t> ihdr;
    be32(ihdr, static_cast<uint32_t>(width));
    be32(ihdr, static_cast<uint32_t>(height));
    // 8 bits a sample, colour type 2 (RGB), no interlacing: this must match the three bytes pushed
    // for each pixel.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / folder;
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / (name + ".png");
    // The unnamed stream closes at the end of this statement, so the copy below finds the whole
    // file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (const char* shots = std::getenv("CALCORA_SHOTS")) {
        // With ec a failed copy does not throw and the test goes on; the copy leaves out folder,
        // so equal names overwrite each other.
        std::error_code ec;
        std::filesystem::create_directories(shots, ec);
        std::filesystem::copy_file(file, std::filesystem::path(shots) / file.filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    return file.string();
}

}  // namespace testsupport
