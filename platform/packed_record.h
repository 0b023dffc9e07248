#pragma once
// The one binary encoding of every file the system writes (Code.lst,
// SaveDate.lst, the daily logs): little-endian Byte, Int16, Int32, Date
// (IEEE double), String (16-bit byte count + bytes) and one-dimensional
// arrays (Int16 1, Int32 count, Int32 lower bound, elements).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

constexpr std::size_t kMaxStringBytes = 65535;

// Appends fields to a byte buffer; the caller writes the buffer out in one go.
class PackedWriter {
 public:
  void Byte(std::uint8_t value);
  void Int16(std::int16_t value);
  void Int32(std::int32_t value);
  void Date(double value);
  // Raises TextTooLong for more than 65,535 bytes; nothing is appended then.
  void String(std::string_view text);
  void ByteArray(const std::vector<std::uint8_t>& values, std::int32_t lowerBound = 0);
  void StringArray(const std::vector<std::string>& values, std::int32_t lowerBound = 0);
  void Raw(std::string_view bytes) { buffer_.append(bytes); }

  const std::string& bytes() const { return buffer_; }
  std::string Take() { return std::move(buffer_); }
  std::size_t size() const { return buffer_.size(); }
  void Clear() { buffer_.clear(); }

 private:
  std::string buffer_;
};

// Reads fields from a byte span. Every count and length is checked against the
// bytes that are left before anything is allocated; a short or damaged input
// raises ReadError and leaves the position where the failing field began.
class PackedReader {
 public:
  explicit PackedReader(std::string_view bytes, std::size_t position = 0)
      : bytes_(bytes), pos_(position) {}

  std::uint8_t Byte();
  std::int16_t Int16();
  std::int32_t Int32();
  double Date();
  std::string String();
  std::string_view StringView();  // the same, without a copy: valid while the bytes are
  // Arrays: the dimension count must be 1 and the element count must fit the
  // bytes left (each Byte element takes 1 byte, each String at least 2).
  std::vector<std::uint8_t> ByteArray(std::int32_t* lowerBound = nullptr);
  std::vector<std::string> StringArray(std::int32_t* lowerBound = nullptr);

  bool AtEnd() const { return pos_ >= bytes_.size(); }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return pos_ >= bytes_.size() ? 0 : bytes_.size() - pos_; }
  void Seek(std::size_t position) { pos_ = position; }
  std::string_view Slice(std::size_t from, std::size_t to) const { return bytes_.substr(from, to - from); }

 private:
  void Need(std::size_t count) const;
  std::int32_t ArrayHeader(std::size_t minElementBytes, std::int32_t* lowerBound);

  std::string_view bytes_;
  std::size_t pos_;
};

}  // namespace quill
