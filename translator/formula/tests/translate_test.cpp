#include "translator/formula/tests/xlate_fixture.h"

namespace xlt {
namespace {

struct Case {
    const char* what;
    uint8_t version;
    Bytes tokens;
    const char* text;
};

class TranslateTest : public XlateTest {};

TEST_F(TranslateTest, Probe) {
    const Case cases[] = {
        {"1+2", 4, Cat({Int(1), Int(2), {0x03}}), ""},
        {"A1*2+1", 4, Cat({Ref(0, 0, true, true), Int(2), {0x05}, Int(1), {0x03}}), ""},
        {"sum", 4, Cat({Area(0, 4, 0, 1), FnVar(1, 4)}), ""},
    };
    for (const Case& c : cases) {
        records.clear();
        ASSERT_EQ(Run(c.version, c.tokens, {}, 2, 3), 0);
        std::printf("%s -> [%s] logs=%zu\n", c.what, Text().c_str(), logs.size());
    }
}

}  // namespace
}  // namespace xlt
