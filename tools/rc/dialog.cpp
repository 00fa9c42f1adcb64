// DIALOG: the header (style, count, rectangle, menu, class, caption,
// font) and its controls, each with its keyword's default style.
#include "tools/rc/rc.h"

namespace rc {

// Reads a dialog in two stages and writes it in one: first the options before BEGIN, which may
// come in any order, then the controls, and finally the binary template. Control appends its
// records to a separate buffer, because the header in front of them holds their count and the
// style bits that depend on the options. Nothing reaches the resource's data until both stages
// have succeeded, after which Add registers it.
bool Compiler::Dialog(Resource& r) {
    r.typeId = 5;
    SkipLoadOptions();
    uint32_t rect[4] = {};
    for (int i = 0; i < 4; ++i) {
        SkipComma();
        if (!Number(&rect[i])) {
            return false;
        }
    }
    // This stands only while there is no STYLE line; the value parsed there replaces it.
    uint32_t style = 0x80880000;  // WS_POPUP | WS_BORDER | WS_SYSMENU
    bool hasCaption = false;
    std::string caption;
    std::string className;
    bool menuNamed = false;
    uint16_t menuId = 0;
    std::string menuName;
    bool hasMenu = false;
    bool hasFont = false;
    uint32_t pointSize = 0;
    std::string face;
    while (!AtBegin()) {
        if (Peek() == nullptr) {
            Fail(Where(), "BEGIN expected");
            return false;
        }
        if (AtIdent("STYLE")) {
            ++pos_;
            uint32_t nm = 0;
            if (!Number(&style, &nm)) {
                return false;
            }
            // The NOT bits are cleared after the whole expression, so it does not matter where in
            // the line NOT stands.
            style &= ~nm;
        } else if (AtIdent("EXSTYLE")) {
            // The value is parsed just to move the cursor past it; the template written below has
            // no field for it.
            ++pos_;
            uint32_t ignored = 0;
            if (!Number(&ignored)) {
                return false;
            }
        } else if (AtIdent("CAPTION")) {
            ++pos_;
            if (!String(&caption)) {
                return false;
            }
            hasCaption = true;
        } else if (AtIdent("CLASS")) {
            ++pos_;
            if (!String(&className)) {
                return false;
            }
        } else if (AtIdent("MENU")) {
            ++pos_;
            if (!Name(&menuNamed, &menuId, &menuName)) {
                return false;
            }
            hasMenu = true;
        } else if (AtIdent("FONT")) {
            ++pos_;
            if (!Number(&pointSize)) {
                return false;
            }
            SkipComma();
            if (!String(&face)) {
                return false;
            }
            hasFont = true;
        } else {
            Fail(Where(), "dialog option or BEGIN expected");
            return false;
        }
    }
    ++pos_;
    // These bits are added after the options are read, so a STYLE line following CAPTION or FONT
    // cannot lose them.
    if (hasCaption) {
        style |= 0x00C00000;
    }
    // DS_SETFONT tells the reader of the template that a point size and a face name follow the
    // caption. It has to agree with the block below that writes them.
    if (hasFont) {
        style |= 0x40;
    }
    std::vector<uint8_t> items;
    int count = 0;
    while (!AtEnd()) {
        const Token* t = Peek();
        if (t == nullptr || t->kind != Tok::Ident) {
            Fail(Where(), "control expected");
            return false;
        }
        std::string kw = Upper(t->text);
        ++pos_;
        if (!Control(kw, items)) {
            return false;
        }
        ++count;
    }
    ++pos_;
    // The count is stored in a single byte, so 256 controls would be written as 0.
    if (count > 255) {
        Fail(Where(), "more than 255 controls in a dialog");
        return false;
    }
    Put32(r.data, style);
    Put8(r.data, static_cast<uint32_t>(count));
    for (uint32_t v : rect) {
        // Coordinates may be negative; the low half keeps the sign: -10 is 0xFFFFFFF6 and is
        // stored as 0xFFF6.
        Put16(r.data, v & 0xFFFF);
    }
    // The menu field has three forms: a lone zero byte for none, a text, or 0xFF followed by a
    // 16-bit id.
    if (!hasMenu) {
        Put8(r.data, 0);
    } else if (menuNamed) {
        PutSz(r.data, menuName);
    } else {
        Put8(r.data, 0xFF);
        Put16(r.data, menuId);
    }
    // Class and caption are written even when not given, as empty texts, because the fields are
    // found by their order alone.
    PutSz(r.data, className);
    PutSz(r.data, caption);
    if (hasFont) {
        Put16(r.data, pointSize);
        PutSz(r.data, face);
    }
    r.data.insert(r.data.end(), items.begin(), items.end());
    return Add(std::move(r));
}

// Appends one control record to out; kw comes in capitals and its token is already consumed. The
// general CONTROL form gives text, id, class, style and rectangle, while the keyword forms give
// the text if they have one, id, rectangle and perhaps a style. Both fill the same variables, so
// the record is written in one place at the end.
bool Compiler::Control(const std::string& kw, std::vector<uint8_t>& out) {
    const uint32_t kChild = 0x40000000 | 0x10000000;  // WS_CHILD | WS_VISIBLE
    const uint32_t kTab = 0x00010000;
    const uint32_t kGroup = 0x00020000;
    struct Kind {
        const char* kw;
        int cls;            // 0x80.. class byte
        uint32_t style;     // default style
        bool hasText;
    };
    static const Kind kinds[] = {
        {"LTEXT", 0x82, kGroup | 0x0, true},   {"RTEXT", 0x82, kGroup | 0x2, true},
        {"CTEXT", 0x82, kGroup | 0x1, true},   {"PUSHBUTTON", 0x80, kTab | 0x0, true},
        {"DEFPUSHBUTTON", 0x80, kTab | 0x1, true}, {"CHECKBOX", 0x80, kTab | 0x2, true},
        {"AUTOCHECKBOX", 0x80, kTab | 0x3, true}, {"RADIOBUTTON", 0x80, 0x4, true},
        {"AUTORADIOBUTTON", 0x80, 0x9, true}, {"STATE3", 0x80, kTab | 0x5, true},
        {"AUTO3STATE", 0x80, kTab | 0x6, true}, {"GROUPBOX", 0x80, 0x7, true},
        {"EDITTEXT", 0x81, kTab | 0x00800000, false}, {"LISTBOX", 0x83, 0x00800000 | 0x1, false},
        {"COMBOBOX", 0x85, kTab | 0x1, false}, {"SCROLLBAR", 0x84, 0x0, false},
        {"ICON", 0x82, 0x3, true},
    };
    std::string text;
    uint32_t id = 0;
    uint32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = kChild;
    uint32_t nm = 0;
    int cls = 0;
    std::string className;
    // A name that is not quoted is turned into text, with a number marked by "#": icon 7 becomes
    // "#7".
    auto textOrName = [&](std::string* s) {
        const Token* t = Peek();
        if (t != nullptr && t->kind != Tok::String) {
            // An icon named by number or by a bare name.
            bool named = false;
            uint16_t num = 0;
            std::string name;
            if (!Name(&named, &num, &name)) {
                return false;
            }
            *s = named ? name : "#" + std::to_string(num);
            return true;
        }
        return String(s);
    };
    if (kw == "CONTROL") {
        if (!textOrName(&text)) {
            return false;
        }
        SkipComma();
        if (!Number(&id)) {
            return false;
        }
        SkipComma();
        const Token* t = Peek();
        if (t == nullptr) {
            Fail(Where(), "control class expected");
            return false;
        }
        std::string c = Upper(t->text);
        static const char* known[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
        // The order of the list is the encoding: BUTTON is 0x80, STATIC at index 2 is 0x82 and
        // COMBOBOX at index 5 is 0x85.
        for (int k = 0; k < 6; ++k) {
            if (c == known[k]) {
                cls = 0x80 + k;
            }
        }
        // Only a quoted text may name another class, and it keeps its own spelling, since
        // className takes the token's text and not the capitals in c.
        if (cls == 0) {
            if (t->kind != Tok::String) {
                Fail(Where(), "control class expected");
                return false;
            }
            className = t->text;
        }
        ++pos_;
        SkipComma();
        uint32_t given = 0;
        if (!Number(&given, &nm)) {
            return false;
        }
        style |= given;
        uint32_t* dims[] = {&x, &y, &cx, &cy};
        for (uint32_t* d : dims) {
            SkipComma();
            if (!Number(d)) {
                return false;
            }
        }
    } else {
        const Kind* k = nullptr;
        for (const Kind& kind : kinds) {
            if (kw == kind.kw) {
                k = &kind;
            }
        }
        if (k == nullptr) {
            Fail(Where(), "unknown control " + kw);
            return false;
        }
        cls = k->cls;
        style |= k->style;
        if (k->hasText) {
            if (!textOrName(&text)) {
                return false;
            }
            SkipComma();
        }
        if (!Number(&id)) {
            return false;
        }
        uint32_t* dims[] = {&x, &y, &cx, &cy};
        // An icon may leave out its size, which then stays 0. A third number is still read as the
        // width, so an icon line that gives a style has to give both sizes first.
        int need = kw == "ICON" ? 2 : 4;
        for (int i = 0; i < 4; ++i) {
            if (i >= need && !AtPunct(",")) {
                break;
            }
            SkipComma();
            if (!Number(dims[i])) {
                return false;
            }
        }
        if (AtPunct(",")) {
            ++pos_;
            uint32_t given = 0;
            if (!Number(&given, &nm)) {
                return false;
            }
            style |= given;
        }
    }
    // Clearing comes after the defaults are merged, which is how NOT reaches them: PUSHBUTTON
    // starts at 0x50010000, and NOT WS_TABSTOP makes it 0x50000000.
    style &= ~nm;
    if (!Fits16(id)) {
        Fail(Where(), "control id out of 16-bit range");
        return false;
    }
    Put16(out, x & 0xFFFF);
    Put16(out, y & 0xFFFF);
    Put16(out, cx & 0xFFFF);
    Put16(out, cy & 0xFFFF);
    Put16(out, id);
    Put32(out, style);
    // A predefined class is one byte with the top bit set; another class is written as its name.
    if (cls != 0) {
        Put8(out, static_cast<uint32_t>(cls));
    } else {
        PutSz(out, className);
    }
    PutSz(out, text);
    // The record closes with a zero byte, and the next control follows directly, without padding.
    Put8(out, 0);
    return true;
}

}  // namespace rc
