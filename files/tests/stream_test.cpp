// The record stream: framing through the fixed window, the end of input,
// the length limit, the compound-document signature, and a writer that
// scrambles a copy of the caller's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "files/stream/stream.h"

namespace {

// Builds record streams byte by byte and runs them through the reader, and runs the writer into a
// vector whose bytes can be counted or read back. A record is a type and a length, each 16 bits
// with the low byte first, followed by the body. The reading cases share one table of inputs and
// expected results, and each list ends with the error that stops the reader. The scrambling test
// joins both halves: the reader restores what the writer produced, provided both keys start at the
// same index.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// The length written always matches the body, so cases with a broken header or a short body call
// Put16 or push bytes themselves.
void Record(std::vector<uint8_t>& b, uint16_t type, uint16_t length, uint8_t fill = 0xAB) {
    Put16(b, type);
    Put16(b, length);
    b.insert(b.end(), length, fill);
}

struct Read {
    ErrCode error;
    uint16_t type;
    uint16_t length;
};

std::vector<Read> ReadAll(const std::vector<uint8_t>& bytes, bool signature = false) {
    WsStreamReader reader(bytes.data(), static_cast<uint32_t>(bytes.size()));
    reader.SetSignatureCheck(signature);
    std::vector<Read> out;
    // The bound ends the loop even if the reader never reports an error. An error is stored before
    // the loop breaks, so it is the last entry.
    for (int i = 0; i < 10; ++i) {
        uint16_t type = 0;
        uint16_t length = 0;
        const uint8_t* body = nullptr;
        bool atEnd = false;
        ErrCode e = reader.Next(&type, &body, &length, &atEnd);
        out.push_back({e, type, length});
        if (e) break;
    }
    return out;
}

TEST(RecordStream, ReadsRecordsUntilTheInputEnds) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<Read> expected;
    };
    std::vector<Case> cases;
    {
        // The type 1 record does not stop ReadAll; the third call finds no bytes left and returns
        // the read error.
        Case c{"a file that ends right after a record", {}, {{0, 0, 26}, {0, 1, 0}, {kErrContainerRead, 0, 0}}};
        Record(c.bytes, 0, 26);
        Record(c.bytes, 1, 0);
        cases.push_back(c);
    }
    {
        // 2,052 bytes fill the first window; the long record after it
        // starts at its very end and is read after the tail moves.
        Case c{"a 2048-byte record beyond the first window", {}, {{0, 5, 2044}, {0, 6, 2048}, {0, 1, 0}, {kErrContainerRead, 0, 0}}};
        // This record takes 4 + 2044 = 2048 bytes, so the next header ends at byte 2052 and its
        // whole body lies beyond.
        Record(c.bytes, 5, 2044);
        Record(c.bytes, 6, 2048);
        Record(c.bytes, 1, 0);
        cases.push_back(c);
    }
    {
        Case c{"a length of 2049 is refused before its data", {}, {{0, 0, 4}, {kErrLinkNotWorksheet, 0, 0}}};
        Record(c.bytes, 0, 4);
        Put16(c.bytes, 7);
        // No body follows, so a reader that looked for the data first would give
        // kErrContainerRead, as in the truncated case, instead of the expected error.
        Put16(c.bytes, 2049);
        cases.push_back(c);
    }
    {
        Case c{"a truncated record", {}, {{0, 0, 4}, {kErrContainerRead, 0, 0}}};
        Record(c.bytes, 0, 4);
        Put16(c.bytes, 22);
        Put16(c.bytes, 30);
        for (int i = 0; i < 20; ++i) c.bytes.push_back(0xAB);   // 10 bytes short
        cases.push_back(c);
    }
    {
        Case c{"a half header", {}, {{0, 0, 4}, {kErrContainerRead, 0, 0}}};
        Record(c.bytes, 0, 4);
        // One byte of a four-byte header gives the same error as input that ends cleanly after a
        // record.
        c.bytes.push_back(1);
        cases.push_back(c);
    }
    {
        Case c{"a type no native family has", {}, {{0, 0, 4}, {kErrLinkNotWorksheet, 0, 0}}};
        Record(c.bytes, 0, 4);
        // The length is legal and the body complete, so only the type can cause the refusal.
        Record(c.bytes, 151, 2);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = ReadAll(c.bytes);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].error, c.expected[i].error) << i;
            // After an error the type and length are not compared; the zeros in the expected lists
            // are placeholders.
            if (!got[i].error) {
                EXPECT_EQ(got[i].type, c.expected[i].type) << i;
                EXPECT_EQ(got[i].length, c.expected[i].length) << i;
            }
        }
    }
}

TEST(RecordStream, ACompoundDocumentReadsAsOneSyntheticFirstRecord) {
    std::vector<uint8_t> bytes = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0};
    auto got = ReadAll(bytes, true);
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got[0].error, 0);
    EXPECT_EQ(got[0].type, kWsCompoundBofType);
    EXPECT_EQ(got[0].length, 6);
    // Later in a file, or without the check, the same bytes are data.
    got = ReadAll(bytes, false);
    // Read as a plain header, the first four bytes give type 0xCFD0 and length 0xE011, far above
    // the 2048 limit.
    EXPECT_NE(got[0].type, kWsCompoundBofType);
}

TEST(RecordStream, TheWriterFlushesBeforeARecordThatWouldNotFit) {
    std::vector<uint8_t> out;
    WsStreamWriter writer(&out);
    std::vector<uint8_t> big(2048, 0x11);
    ASSERT_EQ(writer.Put(3, big.data(), 2), 0);
    // The 6 bytes of the first record stay in the writer's buffer until a flush is needed.
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(writer.Put(4, big.data(), 2048), 0);
    EXPECT_EQ(out.size(), 6u) << "the first record went out alone";
    ASSERT_EQ(writer.Put(1, nullptr, 0), 0);
    ASSERT_EQ(writer.Flush(), 0);
    // The large record adds 4 + 2048 bytes and the empty one only its 4-byte header. A null body
    // is accepted there because the length is zero.
    EXPECT_EQ(out.size(), 6u + 2052u + 4u);
    EXPECT_EQ(writer.Put(5, nullptr, 3), kErrContainerWrite) << "no data for a nonzero length";
}

TEST(RecordStream, ScrambledRecordsReadBackAndTheCallersBytesStayAsTheyWere) {
    WsPasswordKey writeKey;
    ASSERT_NE(WsFileKeyDerive("geheim", false, &writeKey), 0);
    // Taken before the writer runs, because the writer advances writeKey through its pointer and
    // the reader has to begin at the original index.
    WsPasswordKey readKey = writeKey;
    std::vector<uint8_t> out;
    WsStreamWriter writer(&out);
    writer.SetKey(&writeKey, false);
    const std::vector<uint8_t> plain = {'s', 'a', 'm', 'e', ' ', 'd', 'a', 't', 'a'};
    std::vector<uint8_t> mine = plain;
    ASSERT_EQ(writer.Put(22, mine.data(), static_cast<uint16_t>(mine.size())), 0);
    ASSERT_EQ(writer.Put(22, mine.data(), static_cast<uint16_t>(mine.size())), 0);
    ASSERT_EQ(writer.Flush(), 0);
    EXPECT_EQ(mine, plain);
    // Two equal records scramble differently: the key index runs on.
    std::vector<uint8_t> first(out.begin() + 4, out.begin() + 13);
    // Each record is 4 + 9 = 13 bytes, so the second body starts at 13 + 4 = 17 and ends before
    // 26.
    std::vector<uint8_t> second(out.begin() + 17, out.begin() + 26);
    EXPECT_NE(first, plain);
    EXPECT_NE(first, second);

    WsStreamReader reader(out.data(), static_cast<uint32_t>(out.size()));
    reader.SetKey(&readKey, false);
    for (int i = 0; i < 2; ++i) {
        uint16_t type = 0;
        uint16_t length = 0;
        const uint8_t* body = nullptr;
        bool atEnd = false;
        ASSERT_EQ(reader.Next(&type, &body, &length, &atEnd), 0);
        // The second record only matches if reading the first moved the key index as far as
        // writing it did.
        EXPECT_EQ(std::vector<uint8_t>(body, body + length), plain) << i;
    }
    EXPECT_EQ(readKey.index, writeKey.index);
}

}  // namespace
