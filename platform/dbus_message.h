#pragma once
// D-Bus messages on the wire, as much of the protocol as a client that
// calls a few methods and waits for a few signals needs: method calls are
// written (little-endian), replies, errors and signals of either byte order
// are read. Reading checks every length against the bytes it has; anything
// malformed is refused, never guessed at.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::dbus {

enum class MessageType : std::uint8_t { MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };

// Flags of a method call.
inline constexpr std::uint8_t kNoReplyExpected = 0x1;
inline constexpr std::uint8_t kNoAutoStart = 0x2;

// The largest message read: far beyond what a notification service or the
// bus sends a client that asked for little.
inline constexpr std::size_t kMostMessageBytes = 1 << 20;

// The body of a message, field by field, each aligned as the protocol
// asks (relative to the body's start, which a message keeps 8-aligned).
class Writer {
 public:
  void Byte(std::uint8_t value);
  void Uint32(std::uint32_t value);
  void Int32(std::int32_t value);
  void String(std::string_view text);      // also an object path
  void Signature(std::string_view text);
  void StringArray(const std::vector<std::string>& values);
  // a{sv} without entries.
  void EmptyDictionary();
  // Zero bytes up to the next multiple of boundary (a struct's start: 8).
  void Align(std::size_t boundary);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

struct MethodCall {
  std::string destination, path, interface, member;
  std::string signature;  // of the body
  std::string body;       // as Writer made it
  std::uint8_t flags = 0;
};

// The whole message for call, numbered serial.
std::string EncodeMethodCall(const MethodCall& call, std::uint32_t serial);

struct Message {
  MessageType type = MessageType::MethodCall;
  std::uint8_t flags = 0;
  std::uint32_t serial = 0, replySerial = 0;
  std::string path, interface, member, errorName, destination, sender, signature;
  std::string body;
  bool bigEndian = false;
};

// The length of the message that bytes begin with, once its fixed header
// and header fields' length are there; 0 while fewer bytes are there;
// nullopt for bytes that are no message (or one larger than
// kMostMessageBytes).
std::optional<std::size_t> MessageLength(std::string_view bytes);

// The message of exactly bytes (as long as MessageLength says); nullopt when
// it is malformed.
std::optional<Message> DecodeMessage(std::string_view bytes);

// A message's body, read field by field in the message's byte order. A read
// beyond the body, or of a malformed field, sets failed() and returns a
// zero value; failed() stays set.
class Reader {
 public:
  Reader(std::string_view body, bool bigEndian) : bytes_(body), bigEndian_(bigEndian) {}
  std::uint8_t Byte();
  std::uint32_t Uint32();
  bool Boolean();
  std::string String();
  std::vector<std::string> StringArray();
  bool failed() const { return failed_; }

 private:
  friend std::optional<Message> DecodeMessage(std::string_view bytes);
  bool Align(std::size_t boundary);
  std::string Signature();
  // Passes over one value of the complete type that starts signature at at.
  bool Skip(std::string_view signature, std::size_t& at, int depth);
  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool bigEndian_;
  bool failed_ = false;
};

}  // namespace quill::dbus
