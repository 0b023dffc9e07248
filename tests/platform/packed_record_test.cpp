/*
 * Checks a binary record format from three sides: the exact bytes each kind of field is written
 * as, a round trip through a record holding every field type, and the error raised when input is
 * short or damaged. Fields carry no tags, so a reader must ask for them in the order they were
 * written. One sample record serves both the round trip and the truncation test. Failure is held
 * to one rule on both sides: a read that raises leaves the position where it was, and a write that
 * raises leaves the bytes as they were.
 */
#include "platform/packed_record.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/errors.h"
#include "support/named_row.h"

namespace quill {
namespace {

// Takes ints so that values such as 0xFE need no cast at each use, and zero bytes are kept, where
// a string built from a C literal would end at the first one.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

struct EncodingCase : quilltest::NamedRow {
  std::function<void(PackedWriter&)> write;
  std::string expected;
};

class PackedEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(PackedEncoding, WritesTheExactBytes) {
  PackedWriter w;
  GetParam().write(w);
  EXPECT_EQ(w.bytes(), GetParam().expected);
}

// Numbers are little-endian: -123456 is 0xFFFE1DC0, so C0 comes first. A string is a two-byte
// count of bytes, not characters, then the bytes: "a" plus one three-byte character gives 4. An
// array starts with a two-byte dimension count, a four-byte element count and a four-byte lower
// bound, so {7, 8} from 1 gives 1, 2, 1 and then the elements.
INSTANTIATE_TEST_SUITE_P(
    Fields, PackedEncoding,
    ::testing::Values(
        EncodingCase{"Byte", [](PackedWriter& w) { w.Byte(0xFE); }, Bytes({0xFE})},
        EncodingCase{"Int16Negative", [](PackedWriter& w) { w.Int16(-2); }, Bytes({0xFE, 0xFF})},
        EncodingCase{"Int16LittleEndian", [](PackedWriter& w) { w.Int16(0x1234); }, Bytes({0x34, 0x12})},
        EncodingCase{"Int32Negative", [](PackedWriter& w) { w.Int32(-123456); }, Bytes({0xC0, 0x1D, 0xFE, 0xFF})},
        EncodingCase{"DateIsIeeeDouble", [](PackedWriter& w) { w.Date(1.5); },
                     Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
        EncodingCase{"EmptyStringIsCountAlone", [](PackedWriter& w) { w.String(""); }, Bytes({0, 0})},
        EncodingCase{"StringBytesUnchanged", [](PackedWriter& w) { w.String("a\xE3\x81\x82"); },
                     Bytes({4, 0, 'a', 0xE3, 0x81, 0x82})},
        EncodingCase{"ByteArrayHeader", [](PackedWriter& w) { w.ByteArray({7, 8}, 1); },
                     Bytes({1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 7, 8})},
        EncodingCase{"StringArrayHeader", [](PackedWriter& w) { w.StringArray({"x", ""}); },
                     Bytes({1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 'x', 0, 0})},
        EncodingCase{"FieldsBackToBack", [](PackedWriter& w) { w.Byte(5); w.Int16(1); w.String("z"); },
                     Bytes({5, 1, 0, 1, 0, 'z'})}),
    quilltest::RowName());

// One record of every field type, as the readers meet it.
std::string SampleRecord() {
  PackedWriter w;
  w.Byte(200);
  // The smallest Int16 and the largest Int32 stand at the ends of their ranges, where a wrong sign
  // or width would show.
  w.Int16(-32768);
  w.Int32(2147483647);
  w.Date(-1.25);
  w.String("Temp/\xE3\x81\x82.tmp");
  w.ByteArray({0, 1, 255}, 0);
  w.StringArray({"", "GetFile 1, \"*.tmp\""}, 0);
  return w.Take();
}

void ReadSample(PackedReader& r) {
  EXPECT_EQ(r.Byte(), 200);
  EXPECT_EQ(r.Int16(), -32768);
  EXPECT_EQ(r.Int32(), 2147483647);
  EXPECT_EQ(r.Date(), -1.25);
  EXPECT_EQ(r.String(), "Temp/\xE3\x81\x82.tmp");
  // Starts at a value the record does not hold, so the check for 0 below proves that the reader
  // stored the bound.
  std::int32_t lower = -1;
  EXPECT_EQ(r.ByteArray(&lower), (std::vector<std::uint8_t>{0, 1, 255}));
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(r.StringArray(), (std::vector<std::string>{"", "GetFile 1, \"*.tmp\""}));
}

TEST(PackedReader, ReadsBackWhatWasWritten) {
  const std::string bytes = SampleRecord();
  PackedReader r(bytes);
  ReadSample(r);
  EXPECT_TRUE(r.AtEnd());
}

TEST(PackedReader, EveryTruncationRaisesReadErrorAtTheFailingField) {
  const std::string full = SampleRecord();
  // Stops one byte short of the whole record, which would raise nothing. With a cut at 5, Byte and
  // Int16 take three bytes, Int32 finds two of its four and raises, and the position must still be
  // 3.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE("record cut to " + std::to_string(cut) + " bytes");
    const std::string bytes = full.substr(0, cut);
    PackedReader r(bytes);
    // Read field by field; the first one that does not fit must raise and stay put.
    std::vector<std::function<void()>> fields = {
        [&] { r.Byte(); },      [&] { r.Int16(); },     [&] { r.Int32(); },       [&] { r.Date(); },
        [&] { r.String(); },    [&] { r.ByteArray(); }, [&] { r.StringArray(); },
    };
    bool raised = false;
    for (auto& field : fields) {
      // Taken anew for each field, because an array can fail after its header and some elements
      // were read and must still go back to its own start.
      const std::size_t before = r.position();
      try {
        field();
      } catch (const QuillError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::ReadError);
        EXPECT_EQ(r.position(), before);
        raised = true;
        // The fields after the failed one would be read from the wrong place, so their outcome
        // says nothing.
        break;
      }
    }
    EXPECT_TRUE(raised);
  }
}

// Each row makes a single read from the start of its bytes, which is why the position after the
// error must be 0.
struct DamagedCase : quilltest::NamedRow {
  std::string bytes;
  std::function<void(PackedReader&)> read;
};

class PackedDamaged : public ::testing::TestWithParam<DamagedCase> {};

// Counts that promise more than the input holds must fail before anything is allocated.
TEST_P(PackedDamaged, RaisesReadError) {
  PackedReader r(GetParam().bytes);
  try {
    GetParam().read(r);
    FAIL() << "no error raised";
  } catch (const QuillError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::ReadError);
    EXPECT_EQ(r.position(), 0u);
  }
}

// The counts promise 65535 bytes with three present, 0x7FFFFFFF bytes with two, 1,000,000,000
// strings, and -1. In the row whose count fits, two strings need at least four bytes for their
// lengths and four are there, so the error has to come from the first element, which claims five
// bytes with two left. The two-dimensional row has a count of zero, leaving the dimension count as
// the reason to refuse.
INSTANTIATE_TEST_SUITE_P(
    Counts, PackedDamaged,
    ::testing::Values(
        DamagedCase{"StringLongerThanInput", Bytes({0xFF, 0xFF, 'a', 'b', 'c'}), [](PackedReader& r) { r.String(); }},
        DamagedCase{"ByteArrayHugeCount", Bytes({1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1, 2}),
                    [](PackedReader& r) { r.ByteArray(); }},
        DamagedCase{"StringArrayHugeCount", Bytes({1, 0, 0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0, 0, 0}),
                    [](PackedReader& r) { r.StringArray(); }},
        DamagedCase{"StringArrayCountFitsBytesButElementsDoNot", Bytes({1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5, 0, 'a', 0}),
                    [](PackedReader& r) { r.StringArray(); }},
        DamagedCase{"NegativeCount", Bytes({1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}),
                    [](PackedReader& r) { r.ByteArray(); }},
        DamagedCase{"TwoDimensions", Bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0}), [](PackedReader& r) { r.ByteArray(); }}),
    quilltest::RowName());

TEST(PackedWriter, RefusesATextLongerThan65535BytesAndAppendsNothing) {
  PackedWriter w;
  // A byte already in the writer shows that a refused write keeps what came before it.
  w.Byte(5);
  const std::string fits(kMaxStringBytes, 'x');
  const std::string tooLong(kMaxStringBytes + 1, 'x');

  // The array puts a valid "a" before the long text, so neither the header nor that first element
  // may remain once the second is refused.
  for (auto write : std::vector<std::function<void()>>{[&] { w.String(tooLong); },
                                                       [&] { w.StringArray({"a", tooLong}); }}) {
    try {
      write();
      ADD_FAILURE() << "no error raised";
    } catch (const QuillError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::TextTooLong);
    }
    EXPECT_EQ(w.bytes(), Bytes({5}));
  }

  // The longest permitted text must still pass, and after two refusals the writer must still be
  // usable. The reader starts at 1 to skip the leading byte.
  w.String(fits);
  PackedReader r(w.bytes(), 1);
  EXPECT_EQ(r.String(), fits);
}

}  // namespace
}  // namespace quill
