// The PostScript printer: pages of our own PostScript, structured by the
// document structuring conventions so that spoolers can take them apart.
// Each page's user space is the DC's device space: 300 units to the inch
// with y growing downwards, so PostScript that the program passes through
// lands where its GDI coordinates say. Text uses the 35 standard printer
// fonts, re-encoded to code page 1252, placed glyph by glyph at the
// positions the drawing code measured.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/printer_internal.h"

namespace gdi {

namespace {

// Glyph names of code page 1252, 0x20 to 0xFF (0x7F and the unused
// places are .notdef).
const char* const kGlyphs1252[224] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", ".notdef",
    "Euro", ".notdef", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",
    "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", ".notdef", "Zcaron", ".notdef",
    ".notdef", "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash",
    "tilde", "trademark", "scaron", "guilsinglright", "oe", ".notdef", "zcaron", "Ydieresis",
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron",
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered",
    "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown",
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",
    "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla",
    "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide",
    "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis"};

// The 35 standard fonts: a family's regular, bold, italic and bold italic.
struct PsFamily {
    // Indexed by the style number PsFontOf computes: 1 for bold plus 2 for italic. The order of
    // the names in every family below depends on that.
    const char* faces[4];
};
const PsFamily kHelvetica{{"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}};
const PsFamily kNarrow{{"Helvetica-Narrow", "Helvetica-Narrow-Bold", "Helvetica-Narrow-Oblique", "Helvetica-Narrow-BoldOblique"}};
const PsFamily kTimes{{"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}};
const PsFamily kCourier{{"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}};
const PsFamily kAvantGarde{{"AvantGarde-Book", "AvantGarde-Demi", "AvantGarde-BookOblique", "AvantGarde-DemiOblique"}};
const PsFamily kBookman{{"Bookman-Light", "Bookman-Demi", "Bookman-LightItalic", "Bookman-DemiItalic"}};
const PsFamily kSchoolbook{{"NewCenturySchlbk-Roman", "NewCenturySchlbk-Bold", "NewCenturySchlbk-Italic", "NewCenturySchlbk-BoldItalic"}};
const PsFamily kPalatino{{"Palatino-Roman", "Palatino-Bold", "Palatino-Italic", "Palatino-BoldItalic"}};
// Families with a single face repeat it, so that any style number finds a name.
const PsFamily kSymbol{{"Symbol", "Symbol", "Symbol", "Symbol"}};
const PsFamily kDingbats{{"ZapfDingbats", "ZapfDingbats", "ZapfDingbats", "ZapfDingbats"}};
const PsFamily kChancery{{"ZapfChancery-MediumItalic", "ZapfChancery-MediumItalic", "ZapfChancery-MediumItalic", "ZapfChancery-MediumItalic"}};

std::string Lower(const char* s) {
    std::string r;
    // The cast matters: tolower is undefined for the negative values that bytes from 0x80 up have
    // where char is signed.
    for (; *s != '\0'; ++s) r += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
    return r;
}

// The printer font that stands in for a face.
const char* PsFontOf(const LOGFONT& lf, bool& symbolic) {
    std::string n = Lower(lf.lfFaceName);
    const PsFamily* fam = nullptr;
    auto has = [&](const char* w) { return n.find(w) != std::string::npos; };
    // The order of the tests decides. "Arial Narrow" also contains "arial" and would become plain
    // Helvetica if this test came later.
    if (has("narrow")) {
        fam = &kNarrow;
    } else if (has("helv") || has("arial") || has("sans serif") || n == "system" || n == "univers") {
        fam = &kHelvetica;
    } else if (has("times") || has("tms rmn") || n == "ms serif" || n == "roman") {
        fam = &kTimes;
    } else if (has("courier") || has("mono") || n == "fixedsys" || n == "terminal") {
        fam = &kCourier;
    } else if (has("avant")) {
        fam = &kAvantGarde;
    } else if (has("bookman")) {
        fam = &kBookman;
    } else if (has("century") || has("schlbk") || has("schoolbook")) {
        fam = &kSchoolbook;
    } else if (has("palatino") || has("book antiqua")) {
        fam = &kPalatino;
    } else if (has("chancery")) {
        fam = &kChancery;
    } else if (has("dingbat") || has("wingding")) {
        fam = &kDingbats;
    } else if (n == "symbol") {
        fam = &kSymbol;
    } else {
        // Unknown faces go by family and pitch. The roman family wins even over a fixed pitch;
        // then a fixed pitch or the modern family gives Courier, and everything else Helvetica.
        int family = lf.lfPitchAndFamily & 0xF0;
        bool fixed = (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN;
        fam = family == FF_ROMAN ? &kTimes : fixed ? &kCourier : &kHelvetica;
    }
    // Tells Text to leave the font's own encoding alone: the glyph names of code page 1252 do not
    // fit these two families.
    symbolic = fam == &kSymbol || fam == &kDingbats;
    // Weight 700 with italic gives 1 + 2 = 3, the bold italic face.
    int style = (lf.lfWeight >= FW_SEMIBOLD ? 1 : 0) + (lf.lfItalic != 0 ? 2 : 0);
    return fam->faces[style];
}

// Writes a number as PostScript reads it: whole values in full, others with four significant
// digits, so 595.2 stays 595.2 and 128 / 255 becomes 0.502.
std::string Num(double v) {
    char b[32];
    // Whole numbers need their own branch, since %.4g would round a coordinate such as 12345 and
    // write it with an exponent. The bound keeps the text well inside the buffer.
    if (v == std::floor(v) && std::fabs(v) < 1e9) {
        std::snprintf(b, sizeof b, "%.0f", v);
    } else {
        std::snprintf(b, sizeof b, "%.4g", v);
    }
    return b;
}

// The colour becomes part of the graphics state. The drawing methods write it after Clip's gsave,
// so Unclip's grestore takes it back.
std::string Colour(uint32_t rgb) {
    return Num(((rgb >> 16) & 0xFF) / 255.0) + " " + Num(((rgb >> 8) & 0xFF) / 255.0) + " " + Num((rgb & 0xFF) / 255.0) + " setrgbcolor\n";
}

// A PostScript string of code page 1252 bytes.
std::string PsString(const uint8_t* s, size_t n) {
    std::string r = "(";
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = s[i];
        // These three have a meaning inside a PostScript string; an unescaped parenthesis could
        // end it early or leave it open.
        if (c == '(' || c == ')' || c == '\\') {
            r += '\\';
            r += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            char b[8];
            // Control characters and bytes from 127 up go out in octal, which keeps strings to
            // seven bits as the header promises: 0xE4 becomes \344. Always three digits, so that a
            // digit following in the text is not read as part of the number.
            std::snprintf(b, sizeof b, "\\%03o", c);
            r += b;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r + ")";
}

class PsSink : public VectorSink {
public:
    explicit PsSink(PrinterDev* dev) : dev_(dev) {}

    bool Begin() override {
        // The bounding box is in points and rounded up so that it covers the whole page: 2480 by
        // 3508 units are 595.2 by 841.92 points, written as 596 and 842. The number of pages is
        // not known yet, so Finish supplies it in the trailer.
        double w = dev_->width * 72.0 / 300.0;
        double h = dev_->height * 72.0 / 300.0;
        Put("%!PS-Adobe-3.0\n%%Creator: Calcora\n%%Title: " + PsString(reinterpret_cast<const uint8_t*>(dev_->docName.data()), dev_->docName.size()) +
            "\n%%Pages: (atend)\n%%BoundingBox: 0 0 " + Num(std::ceil(w)) + " " + Num(std::ceil(h)) +
            "\n%%DocumentData: Clean7Bit\n%%LanguageLevel: 2\n%%EndComments\n");
        // The dictionary is opened for the definitions, closed at the end of the prolog and opened
        // again in the setup section, where it stays open for all pages until Finish writes the
        // matching end.
        Put("%%BeginProlog\n/CalcoraDict 40 dict def CalcoraDict begin\n/Win1252Encoding [\n");
        std::string enc;
        // An encoding has 256 entries: 32 unused control codes, then the 224 names of kGlyphs1252.
        // Dropping either part would shift every character.
        for (int i = 0; i < 32; ++i) enc += "/.notdef ";
        for (int i = 0; i < 224; ++i) {
            enc += "/";
            enc += kGlyphs1252[i];
            enc += (i % 8 == 7) ? "\n" : " ";
        }
        Put(enc + "] def\n");
        // name base RE: defines `name` as base re-encoded to code page 1252.
        Put("/RE { findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
            " /Encoding Win1252Encoding def currentdict end definefont pop } bind def\n"
            "/F { /s exch def [s 0 0 s neg 0 0] selectfont } bind def\n"
            "end\n%%EndProlog\n%%BeginSetup\nCalcoraDict begin\n%%EndSetup\n");
        // Put remembers a failed write, so one test here covers the whole header.
        return ok_;
    }

    void EndPage() override {
        // A page on which nothing was drawn has no header yet; opening it here makes it come out
        // blank instead of missing.
        OpenPage();
        // The grestore answers the gsave of the page setup, so the flipped coordinates do not
        // carry over to the next page.
        Put("grestore\nshowpage\n%%PageTrailer\n");
        open_ = false;
    }

    bool Finish() override {
        // Ends a page that was drawn on but not closed. The total written afterwards therefore
        // includes it.
        if (open_) EndPage();
        Put("%%Trailer\nend\n%%Pages: " + std::to_string(pages_) + "\n%%EOF\n");
        return ok_;
    }

    void Fill(const Region& clip, const RECT& r, uint32_t rgb) override {
        // Tested before Clip, because Clip opens a page: an empty rectangle must not start one.
        if (RectEmpty(r)) return;
        Clip(clip);
        Put(Colour(rgb) + Num(r.left) + " " + Num(r.top) + " " + Num(r.right - r.left) + " " + Num(r.bottom - r.top) + " rectfill\n");
        Unclip();
    }

    void MaskFill(const Region& clip, const Mask& m, uint32_t rgb) override {
        if (m.w <= 0 || m.h <= 0) return;
        Clip(clip);
        // An image fills the unit square, so that square is first moved to the mask's corner and
        // scaled to its size. With y growing downwards the first row lands at the top. The flag
        // true makes 1 bits paint and 0 bits leave the page as it is.
        Put(Colour(rgb) + "gsave " + Num(m.x0) + " " + Num(m.y0) + " translate " + Num(m.w) + " " + Num(m.h) + " scale\n" +
            Num(m.w) + " " + Num(m.h) + " true [" + Num(m.w) + " 0 0 " + Num(m.h) + " 0 0]\ncurrentfile /ASCIIHexDecode filter imagemask\n");
        std::string hex;
        // Rows start on whole bytes: a mask 10 pixels wide takes 2 bytes a row.
        int rowBytes = (m.w + 7) / 8;
        for (int y = 0; y < m.h; ++y) {
            for (int bx = 0; bx < rowBytes; ++bx) {
                unsigned v = 0;
                for (int k = 0; k < 8; ++k) {
                    int x = bx * 8 + k;
                    // The leftmost pixel is the highest bit, so pixel 9 of a row is bit 0x40 of
                    // its second byte. The test against m.w keeps the padding bits 0 and the reads
                    // inside the row.
                    if (x < m.w && m.a[static_cast<size_t>(y) * m.stride + x] >= 128) v |= 0x80u >> k;
                }
                Hex(hex, v);
            }
            hex += '\n';
        }
        // The > ends the hex data, after which the interpreter reads operators again. Nothing else
        // may be written between imagemask and this mark, as it would be read as pixels. The
        // grestore drops the scaling; Unclip then drops clip and colour.
        Put(hex + ">\ngrestore\n");
        Unclip();
    }

    void Image(const Region& clip, int x, int y, int w, int h, const uint32_t* argb) override {
        if (w <= 0 || h <= 0) return;
        Clip(clip);
        // Same unit square as in MaskFill, but with 8 bits a component and three components from a
        // single data source, so the data must hold exactly w * h * 3 bytes.
        Put("gsave " + Num(x) + " " + Num(y) + " translate " + Num(w) + " " + Num(h) + " scale\n" + Num(w) + " " + Num(h) +
            " 8 [" + Num(w) + " 0 0 " + Num(h) + " 0 0]\ncurrentfile /ASCIIHexDecode filter false 3 colorimage\n");
        std::string hex;
        for (int yy = 0; yy < h; ++yy) {
            for (int xx = 0; xx < w; ++xx) {
                uint32_t v = argb[static_cast<size_t>(yy) * w + xx];
                // Paper shows where the picture has no pixel.
                if ((v >> 24) == 0) v = 0xFFFFFF;
                // Red, green, blue as six hex digits; the alpha is left out: 0xFF336699 goes out
                // as 336699.
                Hex(hex, (v >> 16) & 0xFF);
                Hex(hex, (v >> 8) & 0xFF);
                Hex(hex, v & 0xFF);
            }
            hex += '\n';
        }
        Put(hex + ">\ngrestore\n");
        Unclip();
    }

    void Text(const Region& clip, const VectorText& t) override {
        // Also guards the use of t.xs[0] below.
        if (t.count == 0) return;
        bool symbolic = false;
        std::string font = PsFontOf(*t.lf, symbolic);
        // The re-encoded copy gets a name of its own, which leaves the printer's font as it was;
        // symbol fonts are used directly.
        std::string name = symbolic ? font : font + "-1252";
        if (!symbolic && defined_.find("/" + name + " ") == std::string::npos) {
            Put("/" + name + " /" + font + " RE\n");
            defined_ += "/" + name + " ";
        }
        Clip(clip);
        Put(Colour(t.rgb));
        bool turned = t.radians != 0;
        if (turned) {
            // PostScript turns in degrees, and in this flipped space a positive angle runs
            // clockwise on paper, so a quarter turn counter-clockwise is written as -90. The pivot
            // is moved to the origin and back, and the clip set before stays unturned.
            Put("gsave " + Num(t.pivot.x) + " " + Num(t.pivot.y) + " translate " + Num(-t.radians * 180.0 / M_PI) + " rotate " +
                Num(-t.pivot.x) + " " + Num(-t.pivot.y) + " translate\n");
        }
        std::string widths = "[";
        for (size_t i = 0; i < t.count; ++i) {
            // xshow wants the advance of each character, not its position: left edges 100, 130 and
            // 155 give 30, 25 and 0. The last one is 0 because nothing follows it. There must be
            // one width for each character of the string.
            int next = i + 1 < t.count ? t.xs[i + 1] : t.xs[i];
            // A line break after every 16 widths keeps the lines short.
            widths += Num(next - t.xs[i]) + ((i % 16 == 15) ? "\n" : " ");
        }
        widths += "]";
        // F scales the font by the em size with its y axis negated. As the page space is flipped
        // already, the glyphs would otherwise stand on their heads.
        Put("/" + name + " " + Num(t.em) + " F " + Num(t.xs[0]) + " " + Num(t.baseline) + " moveto\n" + PsString(t.chars, t.count) + "\n" +
            widths + " xshow\n");
        // Drawn before the grestore of the turn, so the lines turn with the text and keep its
        // colour.
        for (const RECT& r : t.lines) {
            Put(Num(r.left) + " " + Num(r.top) + " " + Num(r.right - r.left) + " " + Num(r.bottom - r.top) + " rectfill\n");
        }
        if (turned) Put("grestore\n");
        Unclip();
    }

    // The bytes go out unchanged, with the page open so that device coordinates apply. There is no
    // gsave around them: what they change in the graphics state lasts until something restores it,
    // at the latest the end of the page. The line break keeps their last word apart from the next
    // operator.
    void Raw(const uint8_t* p, size_t n) override {
        OpenPage();
        Put(std::string(reinterpret_cast<const char*>(p), n) + "\n");
    }

    void PatternRect(const DRAWPATRECT& r) override {
        if (r.ptSize.x <= 0 || r.ptSize.y <= 0) return;
        // setgray runs from 0 for black to 1 for white, the pattern the other way: 30 percent
        // gives 0.7. Percentages above 100 count as 100, and any style but 0 and 1 is taken as
        // grey.
        double grey = r.wStyle == 0 ? 0.0 : r.wStyle == 1 ? 1.0 : 1.0 - std::min<int>(r.wPattern, 100) / 100.0;
        OpenPage();
        // Without a clip or gsave the grey remains the current colour; Fill, MaskFill and Text do
        // not mind, as each sets its own.
        Put(Num(grey) + " setgray " + Num(r.ptPosition.x) + " " + Num(r.ptPosition.y) + " " + Num(r.ptSize.x) + " " + Num(r.ptSize.y) + " rectfill\n");
    }

private:
    // Uses the low eight bits only, always as two digits.
    static void Hex(std::string& s, unsigned v) {
        static const char d[] = "0123456789ABCDEF";
        s += d[(v >> 4) & 15];
        s += d[v & 15];
    }

    // All output passes through here. A failed write clears ok_ for good; later writes are still
    // tried, and Begin and Finish report the result.
    void Put(const std::string& s) {
        if (!s.empty() && fwrite(s.data(), 1, s.size(), dev_->out) != s.size()) ok_ = false;
    }

    // Starts a page on first use and does nothing while one is open, so each method that draws can
    // call it, directly or through Clip.
    void OpenPage() {
        if (open_) return;
        open_ = true;
        ++pages_;
        // Pages stand alone: each defines the fonts it uses.
        defined_.clear();
        // Moves the origin to the top left corner and flips y: for a height of 3508 units the
        // shift is 841.9 points, and 0.24 is 72 / 300. The gsave is matched in EndPage.
        Put("%%Page: " + std::to_string(pages_) + " " + std::to_string(pages_) + "\n%%BeginPageSetup\ngsave\n0 " +
            Num(dev_->height * 72.0 / 300.0) + " translate 0.24 -0.24 scale\n%%EndPageSetup\n");
    }

    // Opens a graphics state that the caller must close with Unclip, or clips and colours pile up
    // over the page.
    void Clip(const Region& clip) {
        OpenPage();
        const std::vector<RECT>& rects = clip.Rects();
        std::string s = "gsave";
        if (rects.size() == 1) {
            const RECT& r = rects.front();
            s += " " + Num(r.left) + " " + Num(r.top) + " " + Num(r.right - r.left) + " " + Num(r.bottom - r.top) + " rectclip";
        } else {
            // Also taken by a region without rectangles: the empty path then clips everything
            // away. All rectangles run in the same direction, so overlapping ones would not cancel
            // out.
            s += " newpath";
            for (const RECT& r : rects) {
                s += "\n" + Num(r.left) + " " + Num(r.top) + " moveto " + Num(r.right - r.left) + " 0 rlineto 0 " +
                     Num(r.bottom - r.top) + " rlineto " + Num(r.left - r.right) + " 0 rlineto closepath";
            }
            // clip leaves its path current, hence the second newpath before anything is drawn.
            s += " clip newpath";
        }
        Put(s + "\n");
    }
    void Unclip() { Put("grestore\n"); }

    PrinterDev* dev_;
    bool ok_ = true;
    // True from the page header until EndPage has written showpage.
    bool open_ = false;
    // Pages started so far; gives both numbers of the page comment and the total in the trailer.
    int pages_ = 0;
    std::string defined_;
};

}  // namespace

// The caller owns the sink and keeps the device and its output file alive while it is in use.
VectorSink* MakePsSink(PrinterDev* dev) { return new PsSink(dev); }

}  // namespace gdi
