// The session bus client's reader: a message of any bytes, its body read
// as the notification reads replies and signals, and the bus address text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dbus_message.h"
#include "platform/session_bus.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<std::size_t> length = dbus::MessageLength(bytes);
  if (length && *length > 0 && *length <= size) {
    if (const std::optional<dbus::Message> message = dbus::DecodeMessage(bytes.substr(0, *length))) {
      dbus::Reader in(message->body, message->bigEndian);
      in.Uint32();
      in.String();
      in.StringArray();
      in.Boolean();
    }
  }
  ParseBusAddresses(bytes);
  return 0;
}
