// Field values written to a driver and fetched from one: the day numbers
// agree on both sides around the program's 29 February 1900, and a value
// no driver can keep is refused before anything is produced.
#include <gtest/gtest.h>

#include <vector>

#include "database/criteria/drivervalue.h"

namespace {

constexpr uint32_t kDateFormat = 0x72;

DbFieldValue Number(long double n, uint32_t format = 0) {
    DbFieldValue v;
    v.kind = kDbNumber;
    v.number = n;
    v.format = format;
    v.flags = 0x01;
    return v;
}

TEST(DriverValues, DatesAroundTheLeapDayKeepTheirDayAndDaySixtyIsRefused) {
    struct Case {
        long double day;
        ErrCode rc;
        double sent;
    };
    const Case cases[] = {{59, kErrOk, 60}, {59.5L, kErrOk, 60.5}, {61, kErrOk, 61},
                          {60, kErrDbDay60, 0}, {60.25L, kErrDbDay60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.day));
        std::vector<DbDriverValue> out = {DbDriverValue{}};
        ASSERT_EQ(DbFieldsToDriver({Number(7), Number(c.day, kDateFormat)}, &out), c.rc);
        if (c.rc != kErrOk) {
            EXPECT_TRUE(out.empty()) << "nothing is written";
            continue;
        }
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].type, kDrvReal);
        EXPECT_EQ(out[1].type, kDrvDate);
        EXPECT_FALSE(out[1].null);
        EXPECT_EQ(out[1].real, c.sent);
    }
    // Fetched back, the driver's days arrive as the program counts them.
    for (auto [driver, program] : {std::pair{59.5, 58.5}, std::pair{61.0, 61.0}, std::pair{60.0, 59.0}}) {
        DbDriverValue d;
        d.type = kDrvDate;
        d.real = driver;
        DbFieldValue v;
        DbDriverToField(d, &v);
        EXPECT_EQ(v.number, program) << driver;
        EXPECT_EQ(v.format, kFetchedDate | kFetchedMark);
    }
}

TEST(DriverValues, AnErrAmongTheOutputFailsTheWriteAndBlanksGoAsNulls) {
    DbFieldValue err;
    err.kind = kDbErr;
    err.flags = 0x01;
    std::vector<DbDriverValue> out;
    EXPECT_EQ(DbFieldsToDriver({Number(1), err}, &out), kErrDbWriteErr);
    EXPECT_TRUE(out.empty());

    DbFieldValue blank, na, text, hidden = Number(5);
    blank.flags = na.flags = text.flags = 0x01;
    na.kind = kDbNa;
    text.kind = kDbLabel;
    text.text = "Kari";
    hidden.flags = 0;
    ASSERT_EQ(DbFieldsToDriver({blank, na, text, hidden}, &out), kErrOk);
    ASSERT_EQ(out.size(), 3u) << "a field not written is not sent";
    EXPECT_TRUE(out[0].null);
    EXPECT_TRUE(out[1].null);
    EXPECT_EQ(out[2].type, kDrvString);
    EXPECT_EQ(out[2].text, "Kari");
}

}  // namespace
