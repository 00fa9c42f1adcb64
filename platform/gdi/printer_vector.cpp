// Drawing on a printer page: the fills, masks and block transfers of the
// drawing code handed to the page's sink, and the text printer's sink.
#include <algorithm>
#include <map>

#include "platform/gdi/printer_internal.h"

namespace gdi {

VectorSink* MakePdfSink(PrinterDev* dev);
VectorSink* MakePsSink(PrinterDev* dev);

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// The colour a raster operation leaves on white paper; false when it leaves
// the page as it is.
bool OnPaper(int rop2, uint32_t pen, uint32_t& out) {
    if (rop2 == R2_NOP) return false;
    out = ApplyRop2(rop2, pen, kWhite) & kWhite;
    if (out == kWhite && rop2 != R2_COPYPEN && rop2 != R2_WHITE && rop2 != R2_NOTCOPYPEN && rop2 != R2_MERGEPEN) return false;
    return true;
}

// A text printer: text lands in a grid of 10 characters to the inch and 6
// lines to the inch; each page end writes the page's lines and a form feed.
// Bytes passed through go out as they come.
class TextSink : public VectorSink {
public:
    explicit TextSink(PrinterDev* dev) : dev_(dev) {}
    bool Begin() override { return true; }
    void EndPage() override {
        if (rows_.empty()) return;
        int last = rows_.rbegin()->first;
        std::string page;
        for (int r = 0; r <= last; ++r) {
            auto it = rows_.find(r);
            if (it != rows_.end()) {
                std::string line = it->second;
                while (!line.empty() && line.back() == ' ') line.pop_back();
                page += line;
            }
            page += "\r\n";
        }
        page += '\f';
        Raw(reinterpret_cast<const uint8_t*>(page.data()), page.size());
        rows_.clear();
    }
    bool Finish() override {
        EndPage();
        return ok_;
    }
    void Fill(const Region&, const RECT&, uint32_t) override {}
    void MaskFill(const Region&, const Mask&, uint32_t) override {}
    void Image(const Region&, int, int, int, int, const uint32_t*) override {}
    void Text(const Region&, const VectorText& t) override {
        if (t.count == 0) return;
        int row = std::max(0, (t.baseline - 1) / 50);
        std::string& line = rows_[row];
        // The printer's own characters are all one width: the run goes
        // on from the column of its first.
        size_t first = static_cast<size_t>(std::max(0, (t.xs[0] + 15) / 30));
        for (size_t i = 0; i < t.count; ++i) {
            size_t col = first + i;
            if (col > 1000) break;
            if (line.size() <= col) line.resize(col + 1, ' ');
            line[col] = static_cast<char>(t.chars[i]);
        }
    }
    void Raw(const uint8_t* p, size_t n) override {
        if (n > 0 && fwrite(p, 1, n, dev_->out) != n) ok_ = false;
    }

private:
    PrinterDev* dev_;
    std::map<int, std::string> rows_;
    bool ok_ = true;
};

}  // namespace

VectorSink* MakeSink(PrinterKindOfDriver kind, PrinterDev* dev) {
    switch (kind) {
        case PrinterKindOfDriver::Pdf: return MakePdfSink(dev);
        case PrinterKindOfDriver::Ps: return MakePsSink(dev);
        case PrinterKindOfDriver::Text: return new TextSink(dev);
    }
    return nullptr;
}

void VectorRect(const Target& t, const RECT& r, const Paint& p, int rop2) {
    if (p.none || RectEmpty(r)) return;
    if (!p.patterned) {
        uint32_t c;
        if (OnPaper(rop2, p.solid, c)) t.vector->Fill(t.clip, r, c);
        return;
    }
    RECT b = RectIntersect(r, t.clip.Box());
    if (RectEmpty(b)) return;
    int w = b.right - b.left;
    int h = b.bottom - b.top;
    std::vector<uint32_t> img(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t col;
            uint32_t c;
            if (p.At(b.left + x, b.top + y, col) && OnPaper(rop2, col, c)) img[static_cast<size_t>(y) * w + x] = 0xFF000000u | c;
        }
    }
    t.vector->Image(t.clip, b.left, b.top, w, h, img.data());
}

void VectorMask(const Target& t, const Mask& m, const Paint& p, int rop2) {
    if (p.none || m.w <= 0 || m.h <= 0) return;
    if (!p.patterned) {
        uint32_t c;
        if (OnPaper(rop2, p.solid, c)) t.vector->MaskFill(t.clip, m, c);
        return;
    }
    std::vector<uint32_t> img(static_cast<size_t>(m.w) * m.h, 0);
    for (int y = 0; y < m.h; ++y) {
        for (int x = 0; x < m.w; ++x) {
            if (m.a[static_cast<size_t>(y) * m.stride + x] < 128) continue;
            uint32_t col;
            uint32_t c;
            if (p.At(m.x0 + x, m.y0 + y, col) && OnPaper(rop2, col, c)) img[static_cast<size_t>(y) * m.w + x] = 0xFF000000u | c;
        }
    }
    t.vector->Image(t.clip, m.x0, m.y0, m.w, m.h, img.data());
}

}  // namespace gdi
