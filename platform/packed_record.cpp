/*
 * Turns values into a flat little-endian byte string and reads them back in the same order.
 * Nothing in the bytes tells one type from another, so each read must match the write that made
 * it. Reads check the bytes left before moving pos_, and a read that fails puts it back where it
 * began.
 */
#include "platform/packed_record.h"

#include <cstring>

#include "platform/errors.h"

namespace quill {

namespace {
template <typename T>
void PutLittle(std::string& out, T value) {
  using U = std::make_unsigned_t<T>;
  // Shifting the unsigned form keeps the sign bits well defined: Int16 of -2 becomes 0xFFFE and is
  // stored as FE FF.
  U u = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}
template <typename T>
T GetLittle(std::string_view in, std::size_t pos) {
  using U = std::make_unsigned_t<T>;
  U u = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    u |= static_cast<U>(static_cast<U>(static_cast<unsigned char>(in[pos + i])) << (8 * i));
  return static_cast<T>(u);
}
}  // namespace

void PackedWriter::Byte(std::uint8_t value) { buffer_.push_back(static_cast<char>(value)); }
void PackedWriter::Int16(std::int16_t value) { PutLittle(buffer_, value); }
void PackedWriter::Int32(std::int32_t value) { PutLittle(buffer_, value); }
void PackedWriter::Date(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutLittle(buffer_, bits);
}
// A text is a two-byte length, then its bytes with no terminator; an empty text is 00 00.
void PackedWriter::String(std::string_view text) {
  if (text.size() > kMaxStringBytes) ThrowTextTooLong(text.size());
  PutLittle(buffer_, static_cast<std::uint16_t>(text.size()));
  buffer_.append(text);
}
// Ten header bytes come before the elements: dimension count 1, element count, lower bound. One
// byte 7 with lower bound 0 gives 01 00, 01 00 00 00, 00 00 00 00, 07.
void PackedWriter::ByteArray(const std::vector<std::uint8_t>& values, std::int32_t lowerBound) {
  Int16(1);
  Int32(static_cast<std::int32_t>(values.size()));
  Int32(lowerBound);
  for (auto v : values) Byte(v);
}
void PackedWriter::StringArray(const std::vector<std::string>& values, std::int32_t lowerBound) {
  // Check every element first so that a refused text leaves nothing half-written.
  for (const auto& v : values)
    if (v.size() > kMaxStringBytes) ThrowTextTooLong(v.size());
  Int16(1);
  Int32(static_cast<std::int32_t>(values.size()));
  Int32(lowerBound);
  for (const auto& v : values) String(v);
}

void PackedReader::Need(std::size_t count) const {
  // Subtracting instead of adding count to pos_ cannot wrap round for a huge count.
  if (pos_ > bytes_.size() || bytes_.size() - pos_ < count) ThrowReadError();
}
std::uint8_t PackedReader::Byte() {
  Need(1);
  return static_cast<std::uint8_t>(bytes_[pos_++]);
}
std::int16_t PackedReader::Int16() {
  Need(2);
  auto v = GetLittle<std::int16_t>(bytes_, pos_);
  pos_ += 2;
  return v;
}
std::int32_t PackedReader::Int32() {
  Need(4);
  auto v = GetLittle<std::int32_t>(bytes_, pos_);
  pos_ += 4;
  return v;
}
double PackedReader::Date() {
  Need(8);
  auto bits = GetLittle<std::uint64_t>(bytes_, pos_);
  pos_ += 8;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
std::string PackedReader::String() { return std::string(StringView()); }
// The view points into the reader's bytes and must not outlive them; String makes a copy.
std::string_view PackedReader::StringView() {
  Need(2);
  auto count = GetLittle<std::uint16_t>(bytes_, pos_);
  if (bytes_.size() - pos_ - 2 < count) ThrowReadError();
  const std::string_view text = bytes_.substr(pos_ + 2, count);
  pos_ += 2 + count;
  return text;
}
std::int32_t PackedReader::ArrayHeader(std::size_t minElementBytes, std::int32_t* lowerBound) {
  const std::size_t start = pos_;
  Need(10);
  std::int16_t dims = Int16();
  std::int32_t count = Int32();
  std::int32_t lower = Int32();
  // Bounding count by the bytes left stops a damaged header from causing a huge allocation: with 7
  // bytes left and 2 per element, a count of 4 is refused.
  if (dims != 1 || count < 0 || static_cast<std::size_t>(count) > remaining() / minElementBytes) {
    pos_ = start;
    ThrowReadError();
  }
  if (lowerBound) *lowerBound = lower;
  return count;
}
std::vector<std::uint8_t> PackedReader::ByteArray(std::int32_t* lowerBound) {
  const std::size_t start = pos_;
  std::int32_t count = ArrayHeader(1, lowerBound);
  std::vector<std::uint8_t> values(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                   bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + count));
  pos_ += static_cast<std::size_t>(count);
  (void)start;
  return values;
}
std::vector<std::string> PackedReader::StringArray(std::int32_t* lowerBound) {
  const std::size_t start = pos_;
  // Even an empty string takes its two length bytes, hence the minimum of 2.
  std::int32_t count = ArrayHeader(2, lowerBound);
  std::vector<std::string> values;
  values.reserve(static_cast<std::size_t>(count));
  try {
    for (std::int32_t i = 0; i < count; ++i) values.push_back(String());
  } catch (...) {
    // Strings already read have moved pos_, so go back to before the header; lowerBound stays set.
    pos_ = start;
    throw;
  }
  return values;
}

}  // namespace quill
