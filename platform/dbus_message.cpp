/*
 * Encodes D-Bus method calls and decodes incoming messages of either byte order. Writer appends
 * values with the padding the protocol asks for; Reader walks a view of the bytes and records bad
 * input in failed_, after which its reads give zero or empty values, so callers may read several
 * values and check once. MessageLength tells from the first 16 bytes how long a message is, and
 * DecodeMessage then needs exactly that many. Alignment is counted from the start of each buffer,
 * so a buffer must begin where the message is 8-aligned.
 */
#include "platform/dbus_message.h"

namespace quill::dbus {

namespace {

// The header's field codes.
enum FieldCode : std::uint8_t {
  kPath = 1,
  kInterface = 2,
  kMember = 3,
  kErrorName = 4,
  kReplySerial = 5,
  kDestination = 6,
  kSender = 7,
  kSignature = 8,
};

// Bounds the recursion of TypeEnd and Skip, whose signatures can come from the received message.
constexpr int kDeepestType = 32;  // the protocol's own bound on nesting

// Needed for arrays, where the padding before the first element depends on the element's type.
std::size_t AlignmentOf(char type) {
  switch (type) {
    case 'y':
    case 'g':
    case 'v': return 1;
    case 'n':
    case 'q': return 2;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{': return 8;
    default: return 4;  // b i u h s o a
  }
}

// The end of the complete type that starts at `at`; npos when there is none.
std::size_t TypeEnd(std::string_view signature, std::size_t at, int depth = 0) {
  // For "a{sv}u" at 0 the array steps to "{" at 1, the dictionary entry runs over "s" and "v" to
  // its "}" at 4, and the result is 5, the place of "u".
  if (at >= signature.size() || depth > kDeepestType) return std::string_view::npos;
  const char c = signature[at];
  if (c == 'a') return TypeEnd(signature, at + 1, depth + 1);
  if (c == '(' || c == '{') {
    const char close = c == '(' ? ')' : '}';
    std::size_t next = at + 1;
    while (next < signature.size() && signature[next] != close) {
      next = TypeEnd(signature, next, depth + 1);
      if (next == std::string_view::npos) return next;
    }
    return next < signature.size() ? next + 1 : std::string_view::npos;
  }
  static constexpr std::string_view kBasic = "ybnqiuxtdhsogv";
  return kBasic.find(c) == std::string_view::npos ? std::string_view::npos : at + 1;
}

}  // namespace

// ---- writing ----

void Writer::Align(std::size_t boundary) {
  while (bytes_.size() % boundary != 0) bytes_ += '\0';
}

void Writer::Byte(std::uint8_t value) { bytes_ += static_cast<char>(value); }

void Writer::Uint32(std::uint32_t value) {
  Align(4);
  // Lowest byte first, matching the 'l' that EncodeMethodCall puts at the head of the message.
  for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Writer::Int32(std::int32_t value) { Uint32(static_cast<std::uint32_t>(value)); }

void Writer::String(std::string_view text) {
  // The length leaves out the closing zero byte.
  Uint32(static_cast<std::uint32_t>(text.size()));
  bytes_.append(text);
  bytes_ += '\0';
}

void Writer::Signature(std::string_view text) {
  // Unlike a string, a signature has a length of one byte and so needs no alignment.
  Byte(static_cast<std::uint8_t>(text.size()));
  bytes_.append(text);
  bytes_ += '\0';
}

void Writer::StringArray(const std::vector<std::string>& values) {
  Uint32(0);
  // The array's length is in bytes and unknown until the strings are written, so a zero holds its
  // place and is overwritten below. The position is taken after Uint32 because that call may have
  // added padding first.
  const std::size_t lengthAt = bytes_.size() - 4;
  const std::size_t start = bytes_.size();  // strings are 4-aligned already
  for (const std::string& value : values) String(value);
  const auto length = static_cast<std::uint32_t>(bytes_.size() - start);
  for (int i = 0; i < 4; ++i) bytes_[lengthAt + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

void Writer::EmptyDictionary() {
  Uint32(0);
  // Even without entries, the padding to the entries' alignment follows the length.
  Align(8);
}

std::string EncodeMethodCall(const MethodCall& call, std::uint32_t serial) {
  Writer header;
  header.Byte('l');
  header.Byte(static_cast<std::uint8_t>(MessageType::MethodCall));
  header.Byte(call.flags);
  header.Byte(1);
  header.Uint32(static_cast<std::uint32_t>(call.body.size()));
  header.Uint32(serial);
  Writer fields;  // starts at offset 16 of the message, so its alignment holds there too
  auto field = [&](std::uint8_t code, char type, std::string_view value) {
    // Each header field is a struct and starts on a multiple of 8.
    fields.Align(8);
    fields.Byte(code);
    // The field's value is a variant: its one-letter signature comes first, then the value itself.
    fields.Signature(std::string_view(&type, 1));
    if (type == 'g') {
      fields.Signature(value);
    } else {
      fields.String(value);
    }
  };
  field(kPath, 'o', call.path);
  if (!call.interface.empty()) field(kInterface, 's', call.interface);
  field(kMember, 's', call.member);
  if (!call.destination.empty()) field(kDestination, 's', call.destination);
  if (!call.signature.empty()) field(kSignature, 'g', call.signature);
  // Taken before the padding below, which belongs to the message but not to the field array's
  // length.
  header.Uint32(static_cast<std::uint32_t>(fields.bytes().size()));
  std::string message = header.bytes() + fields.bytes();
  while (message.size() % 8 != 0) message += '\0';
  // The body starts on a multiple of 8, so a body encoded in a Writer of its own keeps its
  // alignment here.
  return message + call.body;
}

// ---- reading ----

bool Reader::Align(std::size_t boundary) {
  // Works on a copy, so pos_ stays put when the padding is bad. pos_ never passes the end of the
  // bytes, which keeps the subtractions "size minus pos_" in the reads from wrapping.
  std::size_t next = pos_;
  while (next % boundary != 0) {
    // Padding is zero bytes, within the message.
    if (next >= bytes_.size() || bytes_[next] != '\0') return !(failed_ = true);
    ++next;
  }
  pos_ = next;
  return true;
}

std::uint8_t Reader::Byte() {
  // The comma expression marks the failure and returns 0.
  if (failed_ || pos_ >= bytes_.size()) return failed_ = true, 0;
  return static_cast<std::uint8_t>(bytes_[pos_++]);
}

std::uint32_t Reader::Uint32() {
  if (failed_ || !Align(4) || bytes_.size() - pos_ < 4) return failed_ = true, 0;
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const auto b = static_cast<std::uint8_t>(bytes_[pos_ + i]);
    value |= static_cast<std::uint32_t>(b) << (bigEndian_ ? 8 * (3 - i) : 8 * i);
  }
  pos_ += 4;
  return value;
}

bool Reader::Boolean() {
  const std::uint32_t value = Uint32();
  // The protocol allows only 0 and 1 here; another value is an error, not true.
  if (value > 1) failed_ = true;
  return value == 1;
}

std::string Reader::String() {
  const std::uint32_t length = Uint32();
  // "<=" keeps one byte for the closing zero: a text of 5 bytes needs 6 left. It also makes the
  // look at that byte stay in range.
  if (failed_ || bytes_.size() - pos_ <= length || bytes_[pos_ + length] != '\0') return failed_ = true, "";
  std::string text(bytes_.substr(pos_, length));
  pos_ += length + 1;
  return text;
}

std::string Reader::Signature() {
  const std::uint8_t length = Byte();
  if (failed_ || bytes_.size() - pos_ <= length || bytes_[pos_ + length] != '\0') return failed_ = true, "";
  std::string text(bytes_.substr(pos_, length));
  pos_ += length + 1u;
  return text;
}

std::vector<std::string> Reader::StringArray() {
  std::vector<std::string> values;
  const std::uint32_t length = Uint32();
  // The length counts bytes, not strings, and must fit in what is left.
  if (failed_ || bytes_.size() - pos_ < length) return failed_ = true, values;
  const std::size_t end = pos_ + length;
  while (!failed_ && pos_ < end) values.push_back(String());
  // A last string that runs over the array's end is caught here. The result is all or nothing: no
  // partial list is returned.
  if (pos_ != end) failed_ = true;
  if (failed_) values.clear();
  return values;
}

// Passes over one value of the type at `at` and, on success, leaves `at` behind that type, so the
// caller can tell whether the signature is used up.
bool Reader::Skip(std::string_view signature, std::size_t& at, int depth) {
  if (failed_ || depth > kDeepestType || at >= signature.size()) return !(failed_ = true);
  const char c = signature[at];
  switch (c) {
    case 'y': Byte(); break;
    case 'n':
    case 'q':
      if (!Align(2) || bytes_.size() - pos_ < 2) return !(failed_ = true);
      pos_ += 2;
      break;
    case 'b':
    case 'i':
    case 'u':
    case 'h': Uint32(); break;
    case 'x':
    case 't':
    case 'd':
      if (!Align(8) || bytes_.size() - pos_ < 8) return !(failed_ = true);
      pos_ += 8;
      break;
    case 's':
    case 'o': String(); break;
    case 'g': Signature(); break;
    case 'v': {
      const std::string inner = Signature();
      std::size_t innerAt = 0;
      // A variant holds exactly one complete type; an empty signature or a second type after the
      // first is refused.
      if (!failed_ && (!Skip(inner, innerAt, depth + 1) || innerAt != inner.size())) failed_ = true;
      break;
    }
    case 'a': {
      const std::size_t element = at + 1;
      // Found from the signature alone, because an empty array has no element whose skipping would
      // move past the type.
      const std::size_t elementEnd = TypeEnd(signature, element, depth + 1);
      if (elementEnd == std::string_view::npos) return !(failed_ = true);
      const std::uint32_t length = Uint32();
      // The padding before the first element is not part of the length and is there even when the
      // array is empty, so it is passed before the end is worked out.
      if (failed_ || !Align(AlignmentOf(signature[element])) || bytes_.size() - pos_ < length)
        return !(failed_ = true);
      const std::size_t end = pos_ + length;
      while (!failed_ && pos_ < end) {
        // Every element is read with the same type, so each starts from a fresh copy of its
        // position.
        std::size_t next = element;
        Skip(signature, next, depth + 1);
      }
      if (pos_ != end) failed_ = true;
      at = elementEnd;
      return !failed_;
    }
    case '(':
    case '{': {
      const char close = c == '(' ? ')' : '}';
      if (!Align(8)) return false;
      ++at;
      while (!failed_ && at < signature.size() && signature[at] != close) Skip(signature, at, depth + 1);
      if (at >= signature.size()) failed_ = true;
      break;
    }
    default: failed_ = true;
  }
  ++at;
  return !failed_;
}

std::optional<std::size_t> MessageLength(std::string_view bytes) {
  // 0 means too few bytes to tell yet, while nullopt means that the bytes can't be a message taken
  // here.
  if (bytes.size() < 16) return 0;
  if ((bytes[0] != 'l' && bytes[0] != 'B') || bytes[3] != 1) return std::nullopt;
  Reader in(bytes.substr(0, 16), bytes[0] == 'B');
  // The first word holds byte order, type, flags and version; the third, also passed over, is the
  // serial.
  in.Uint32();
  const std::uint64_t body = in.Uint32();
  in.Uint32();
  const std::uint64_t fields = in.Uint32();
  // The fields are padded to a multiple of 8, the body is not: 61 bytes of fields and 20 of body
  // give 16 + 64 + 20 = 100. The sum is made in 64 bits so that two large 32-bit lengths can't
  // wrap below the limit.
  const std::uint64_t total = 16 + ((fields + 7) / 8) * 8 + body;
  if (total > kMostMessageBytes) return std::nullopt;
  return static_cast<std::size_t>(total);
}

std::optional<Message> DecodeMessage(std::string_view bytes) {
  const std::optional<std::size_t> length = MessageLength(bytes);
  // Takes exactly one whole message; both a short buffer and trailing bytes are refused.
  if (!length || *length == 0 || *length != bytes.size()) return std::nullopt;
  Message message;
  message.bigEndian = bytes[0] == 'B';
  Reader in(bytes, message.bigEndian);
  in.Byte();
  const std::uint8_t type = in.Byte();
  if (type < 1 || type > 4) return std::nullopt;
  message.type = static_cast<MessageType>(type);
  message.flags = in.Byte();
  in.Byte();
  const std::uint32_t bodyLength = in.Uint32();
  message.serial = in.Uint32();
  const std::uint32_t fieldsLength = in.Uint32();
  const std::size_t fieldsEnd = 16 + std::size_t{fieldsLength};
  while (!in.failed() && in.pos_ < fieldsEnd) {
    if (!in.Align(8)) break;
    const std::uint8_t code = in.Byte();
    const std::string fieldType = in.Signature();
    auto text = [&](std::string& into, const char* wanted) {
      // A known field with the wrong type fails the whole message instead of being skipped.
      if (fieldType == wanted) {
        into = fieldType == "g" ? in.Signature() : in.String();
      } else {
        in.failed_ = true;
      }
    };
    switch (code) {
      case kPath: text(message.path, "o"); break;
      case kInterface: text(message.interface, "s"); break;
      case kMember: text(message.member, "s"); break;
      case kErrorName: text(message.errorName, "s"); break;
      case kDestination: text(message.destination, "s"); break;
      case kSender: text(message.sender, "s"); break;
      case kSignature: text(message.signature, "g"); break;
      case kReplySerial:
        if (fieldType == "u") {
          message.replySerial = in.Uint32();
        } else {
          in.failed_ = true;
        }
        break;
      default: {
        // A field this client does not know is passed over, whatever it holds.
        std::size_t at = 0;
        if (!in.Skip(fieldType, at, 0) || at != fieldType.size()) in.failed_ = true;
      }
    }
  }
  // The fields must end exactly where their length says, be followed by zero padding to 8, and
  // leave just the body.
  if (in.failed() || in.pos_ != fieldsEnd || !in.Align(8) || bytes.size() - in.pos_ != bodyLength)
    return std::nullopt;
  // The body began on a multiple of 8, so a Reader over this copy finds the same alignment; it
  // needs message.bigEndian for the byte order.
  message.body = std::string(bytes.substr(in.pos_));
  return message;
}

}  // namespace quill::dbus
