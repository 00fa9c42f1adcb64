// The PDF printer: each page a page of cairo's PDF surface, 300 device
// units to the inch, text as the fonts' own glyphs (cairo embeds the
// subsets), fills and shapes as vector fills.
#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/gdi/printer_internal.h"

namespace gdi {

namespace {

// Adds the rectangles of the region to one path and makes it the clip. cairo_clip only narrows the
// clip already set, so callers wrap this in cairo_save and cairo_restore; without them the next
// call would draw inside the old clip as well. A region without rectangles gives an empty path,
// which lets nothing through.
void ClipTo(cairo_t* cr, const Region& clip) {
    cairo_new_path(cr);
    for (const RECT& r : clip.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
}

// Cairo takes components from 0 to 1: 0x00FF8000 becomes 1.0, about 0.502 and 0.
void SetRgb(cairo_t* cr, uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// Cairo hands over the finished PDF bytes here. A short write turns into an error status that the
// surface keeps, which is how Finish learns of it.
cairo_status_t WriteOut(void* closure, const unsigned char* data, unsigned int length) {
    FILE* f = static_cast<FILE*>(closure);
    return fwrite(data, 1, length, f) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

class PdfSink : public VectorSink {
public:
    explicit PdfSink(PrinterDev* dev) : dev_(dev) {}
    // Cleans up after a job that never reached Finish, which sets both pointers to null.
    // Destroying an unfinished surface still finishes it and so writes through WriteOut; dev_->out
    // must be open until then.
    ~PdfSink() override {
        if (cr_ != nullptr) cairo_destroy(cr_);
        if (surface_ != nullptr) cairo_surface_destroy(surface_);
    }
    bool Begin() override {
        // The page size is in points: 2480 units across are 2480 * 72 / 300 = 595.2. The
        // constructor returns a surface in an error state instead of null, hence the status test.
        surface_ = cairo_pdf_surface_create_for_stream(WriteOut, dev_->out, dev_->width * 72.0 / 300.0,
                                                       dev_->height * 72.0 / 300.0);
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return false;
        if (!dev_->docName.empty()) cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, Utf8(dev_->docName).c_str());
        cr_ = cairo_create(surface_);
        // From here on user space is device units, so the drawing methods pass their coordinates
        // unchanged. The scale outlasts cairo_show_page and holds for the later pages too.
        cairo_scale(cr_, 72.0 / 300.0, 72.0 / 300.0);
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    }
    void EndPage() override { cairo_show_page(cr_); }
    bool Finish() override {
        // The context goes first, as it holds a reference to the surface. Finishing then writes
        // what is left of the PDF, so the status is read only after it and before the surface is
        // destroyed.
        cairo_destroy(cr_);
        cr_ = nullptr;
        cairo_surface_finish(surface_);
        bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return ok;
    }
    void Fill(const Region& clip, const RECT& r, uint32_t rgb) override {
        if (RectEmpty(r)) return;
        cairo_save(cr_);
        ClipTo(cr_, clip);
        SetRgb(cr_, rgb);
        cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }
    void MaskFill(const Region& clip, const Mask& m, uint32_t rgb) override {
        if (m.w <= 0 || m.h <= 0) return;
        // Works on a copy, because the mask is const and its values become all or nothing: 127
        // turns to 0, 128 to 255. The image surface only borrows these pixels, so the copy has to
        // outlive it.
        std::vector<uint8_t> a(m.a);
        for (uint8_t& v : a) v = v >= 128 ? 255 : 0;
        cairo_surface_t* s = cairo_image_surface_create_for_data(a.data(), CAIRO_FORMAT_A8, m.w, m.h, m.stride);
        cairo_save(cr_);
        ClipTo(cr_, clip);
        SetRgb(cr_, rgb);
        cairo_mask_surface(cr_, s, m.x0, m.y0);
        cairo_restore(cr_);
        cairo_surface_destroy(s);
    }
    void Image(const Region& clip, int x, int y, int w, int h, const uint32_t* argb) override {
        if (w <= 0 || h <= 0) return;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        // Direct access to the pixels needs the flush before and cairo_surface_mark_dirty after
        // it, or cairo may work with stale contents.
        cairo_surface_flush(s);
        auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
        int stride = cairo_image_surface_get_stride(s) / 4;
        for (int yy = 0; yy < h; ++yy) {
            for (int xx = 0; xx < w; ++xx) {
                uint32_t v = argb[static_cast<size_t>(yy) * w + xx];
                // ARGB32 is premultiplied, so a pixel with alpha 0 must have no colour bits left:
                // 0x00FFFFFF is stored as 0. Opaque pixels are the same in both forms.
                px[static_cast<size_t>(yy) * stride + xx] = (v >> 24) != 0 ? v : 0;
            }
        }
        cairo_surface_mark_dirty(s);
        cairo_save(cr_);
        ClipTo(cr_, clip);
        cairo_set_source_surface(cr_, s, x, y);
        // The filter belongs to the pattern that cairo_set_source_surface has just made, so it is
        // set after that call for each picture. NEAREST keeps pixels from blending with their
        // neighbours.
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        cairo_paint(cr_);
        cairo_restore(cr_);
        cairo_surface_destroy(s);
    }
    void Text(const Region& clip, const VectorText& t) override {
        cairo_save(cr_);
        ClipTo(cr_, clip);
        SetRgb(cr_, t.rgb);
        // The clip was set before the turn and stays upright. Y grows downwards here, so a
        // positive cairo angle turns clockwise; the minus makes it counter-clockwise. The two
        // translations keep the pivot in place.
        if (t.radians != 0) {
            cairo_translate(cr_, t.pivot.x, t.pivot.y);
            cairo_rotate(cr_, -t.radians);
            cairo_translate(cr_, -t.pivot.x, -t.pivot.y);
        }
        std::vector<cairo_glyph_t> gl;
        gl.reserve(t.count);
        for (size_t i = 0; i < t.count; ++i) gl.push_back(cairo_glyph_t{t.glyphs[t.chars[i]], double(t.xs[i]), double(t.baseline)});
        std::string utf8;
        for (size_t i = 0; i < t.count; ++i) utf8 += Utf8(std::string(1, static_cast<char>(t.chars[i])));
        cairo_set_scaled_font(cr_, t.font);
        // The text of the glyphs goes with them, so that the PDF's text can
        // be searched and copied.
        std::vector<cairo_text_cluster_t> clusters;
        clusters.reserve(t.count);
        for (size_t i = 0; i < t.count; ++i) {
            // One cluster ties one glyph to the UTF-8 bytes of its character. The byte counts must
            // add up to the length of utf8, or cairo refuses the text: bytes 0x41 0x80 give
            // clusters of 1 and 3 for a string of 4.
            int bytes = t.chars[i] < 0x80 ? 1 : (Utf8(std::string(1, static_cast<char>(t.chars[i]))).size());
            clusters.push_back(cairo_text_cluster_t{bytes, 1});
        }
        cairo_show_text_glyphs(cr_, utf8.data(), static_cast<int>(utf8.size()), gl.data(), static_cast<int>(gl.size()),
                               clusters.data(), static_cast<int>(clusters.size()), cairo_text_cluster_flags_t(0));
        // Filled while the turn is still in force, so the lines follow the text.
        for (const RECT& r : t.lines) cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }

private:
    // Code page 1252 text as UTF-8.
    static std::string Utf8(const std::string& s) {
        static const uint16_t high[32] = {
            0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
        std::string r;
        for (char ch : s) {
            auto c = static_cast<uint8_t>(ch);
            // Only 0x80 to 0x9F differ from Unicode; other bytes are their own code point. Byte
            // 0x80 is U+20AC and becomes E2 82 AC, byte 0xE4 becomes C3 A4.
            uint32_t u = (c >= 0x80 && c < 0xA0) ? high[c - 0x80] : c;
            if (u < 0x80) {
                r += static_cast<char>(u);
            } else if (u < 0x800) {
                r += static_cast<char>(0xC0 | (u >> 6));
                r += static_cast<char>(0x80 | (u & 0x3F));
            } else {
                r += static_cast<char>(0xE0 | (u >> 12));
                r += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                r += static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        return r;
    }

    PrinterDev* dev_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

}  // namespace

// The caller owns the sink. The device must outlive it, and its output file must be open before
// Begin.
VectorSink* MakePdfSink(PrinterDev* dev) { return new PdfSink(dev); }

}  // namespace gdi
