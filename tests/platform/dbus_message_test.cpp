// The session bus client's wire format and addresses, apart from a bus: a
// call written is read back field by field, a message of the other byte
// order is read as well, anything malformed is refused, and only the
// addresses whose peer can be checked are taken; the runtime folder's bus
// is found only where the client would trust it.
#include "platform/dbus_message.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/session_bus.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using dbus::DecodeMessage;
using dbus::MessageLength;

std::string Notify() {
  dbus::Writer body;
  body.String("Quillsweep");
  body.Uint32(7);
  body.StringArray({"default", "履歴を表示"});
  body.EmptyDictionary();
  body.Int32(-1);
  return dbus::EncodeMethodCall({"org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", "Notify", "suasa{sv}i", body.bytes(),
                                 dbus::kNoAutoStart},
                                42);
}

TEST(DbusMessage, ACallWrittenIsReadBackFieldByField) {
  const std::string bytes = Notify();
  ASSERT_EQ(MessageLength(bytes), bytes.size());
  EXPECT_EQ(MessageLength(std::string_view(bytes).substr(0, 15)), 0u) << "too short to tell";
  const std::optional<dbus::Message> m = DecodeMessage(bytes);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->type, dbus::MessageType::MethodCall);
  EXPECT_EQ(m->flags, dbus::kNoAutoStart);
  EXPECT_EQ(m->serial, 42u);
  EXPECT_EQ(m->destination, "org.freedesktop.Notifications");
  EXPECT_EQ(m->path, "/org/freedesktop/Notifications");
  EXPECT_EQ(m->member, "Notify");
  EXPECT_EQ(m->signature, "suasa{sv}i");
  dbus::Reader in(m->body, m->bigEndian);
  EXPECT_EQ(in.String(), "Quillsweep");
  EXPECT_EQ(in.Uint32(), 7u);
  EXPECT_EQ(in.StringArray(), (std::vector<std::string>{"default", "履歴を表示"}));
  EXPECT_EQ(in.Uint32(), 0u) << "the empty dictionary";
  EXPECT_FALSE(in.failed());
  EXPECT_EQ(in.Uint32(), 0u) << "past the padding, at the last field";
  EXPECT_EQ(in.String(), "") << "beyond the body";
  EXPECT_TRUE(in.failed());
}

// A signal as a big-endian peer sends it: ActionInvoked(7, "history") from
// ":1.5", with a header field this client does not know (code 42, a struct).
std::string BigEndianSignal() {
  auto u32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  auto text = [&](const std::string& s) { return u32(std::uint32_t(s.size())) + s + '\0'; };
  auto pad = [](std::string& s) { s.append((8 - s.size() % 8) % 8, '\0'); };
  std::string body = u32(7) + text("history");
  std::string fields;
  auto field = [&](char code, const char* sig, const std::string& value) {
    pad(fields);
    fields += code;
    fields += char(std::strlen(sig));
    fields += sig;
    fields += '\0';
    fields += value;
  };
  // The fields start at offset 16 of the message, so padding within them lines up with the message's.
  field(1, "o", text("/org/freedesktop/Notifications"));
  field(2, "s", text("org.freedesktop.Notifications"));
  field(3, "s", text("ActionInvoked"));
  field(7, "s", text(":1.5"));
  // (us): after its 7 bytes of code and signature, a struct's value starts at the next multiple of 8.
  field(42, "(us)", std::string(1, '\0') + u32(9) + text("x"));
  field(8, "g", std::string(1, char(2)) + "us" + '\0');
  std::string message = std::string("B\x04\x00\x01", 4) + u32(std::uint32_t(body.size())) + u32(5) +
                        u32(std::uint32_t(fields.size())) + fields;
  pad(message);
  return message + body;
}

TEST(DbusMessage, ASignalOfTheOtherByteOrderIsReadAndAnUnknownFieldPassedOver) {
  const std::string bytes = BigEndianSignal();
  ASSERT_EQ(MessageLength(bytes), bytes.size());
  const std::optional<dbus::Message> m = DecodeMessage(bytes);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->type, dbus::MessageType::Signal);
  EXPECT_EQ(m->member, "ActionInvoked");
  EXPECT_EQ(m->sender, ":1.5");
  EXPECT_EQ(m->signature, "us");
  dbus::Reader in(m->body, m->bigEndian);
  EXPECT_EQ(in.Uint32(), 7u);
  EXPECT_EQ(in.String(), "history");
  EXPECT_FALSE(in.failed());
}

struct MalformedRow : quilltest::NamedRow {
  std::string (*spoil)(std::string bytes);
};

class AMalformedMessage : public ::testing::TestWithParam<MalformedRow> {};

TEST_P(AMalformedMessage, IsRefused) {
  const std::string bytes = GetParam().spoil(Notify());
  const std::optional<std::size_t> length = MessageLength(bytes);
  EXPECT_FALSE(length && *length == bytes.size() && DecodeMessage(bytes).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, AMalformedMessage,
    ::testing::Values(
        MalformedRow{{"NoByteOrder"}, [](std::string b) { return b.replace(0, 1, "x"); }},
        MalformedRow{{"AnotherVersion"}, [](std::string b) { return b.replace(3, 1, "\x02"); }},
        MalformedRow{{"CutShort"}, [](std::string b) { return b.substr(0, b.size() - 1); }},
        MalformedRow{{"ALongerBodyClaimed"}, [](std::string b) { return b.replace(4, 1, "\xff"); }},
        MalformedRow{{"LargerThanTheBound"}, [](std::string b) { return b.replace(4, 4, "\x00\x00\x20\x00", 4); }},
        MalformedRow{{"PaddingNotZero"},
                     [](std::string b) {
                       // The byte before the first field after the path is padding.
                       const std::size_t at = b.find("Notifications", 16) + 14;
                       b[at] = '\x01';
                       return b;
                     }},
        MalformedRow{{"AStringWithoutItsEnd"},
                     [](std::string b) {
                       const std::size_t at = b.find("Notify");
                       b[at + 6] = 'X';
                       return b;
                     }}),
    quilltest::RowName());

struct AddressRow : quilltest::NamedRow {
  const char* text;
  std::vector<std::pair<BusAddress::Kind, std::string>> taken;
};

class BusAddresses : public ::testing::TestWithParam<AddressRow> {};

TEST_P(BusAddresses, OnlyUnixSocketsAreTaken) {
  std::vector<std::pair<BusAddress::Kind, std::string>> taken;
  for (const BusAddress& a : ParseBusAddresses(GetParam().text)) taken.emplace_back(a.kind, a.name);
  EXPECT_EQ(taken, GetParam().taken);
}

constexpr auto kPath = BusAddress::Kind::Path;
constexpr auto kAbstract = BusAddress::Kind::Abstract;

INSTANTIATE_TEST_SUITE_P(
    Texts, BusAddresses,
    ::testing::Values(
        AddressRow{{"APathWithItsGuid"}, "unix:path=/run/user/1000/bus,guid=0123", {{kPath, "/run/user/1000/bus"}}},
        AddressRow{{"AnAbstractName"}, "unix:abstract=/tmp/dbus-Ab12", {{kAbstract, "/tmp/dbus-Ab12"}}},
        AddressRow{{"EscapedBytes"}, "unix:path=/tmp/a%20b%2cc", {{kPath, "/tmp/a b,c"}}},
        AddressRow{{"TcpIsPassedOverForTheNext"}, "tcp:host=localhost,port=4;unix:path=/tmp/b", {{kPath, "/tmp/b"}}},
        AddressRow{{"NothingThatStartsABus"}, "autolaunch:;launchd:env=X;unixexec:path=/bin/sh", {}},
        AddressRow{{"TwoSocketsInOneAddress"}, "unix:path=/tmp/a,abstract=b", {}},
        AddressRow{{"ABadEscape"}, "unix:path=/tmp/%zz", {}},
        AddressRow{{"AListenOnlyAddress"}, "unix:tmpdir=/tmp", {}}),
    quilltest::RowName());

// A socket file at path, its listener closed: enough for what a stat sees.
void MakeSocketFile(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  close(fd);
}

constexpr uid_t kOtherUser = 65534;

struct UserBusRow : quilltest::NamedRow {
  std::function<void(const std::string& runtime)> arrange;  // in a runtime folder of ours, 0700
  bool found;
  bool needsRoot = false;
};

class UserBus : public ::testing::TestWithParam<UserBusRow> {};

// A root run may inherit another user's XDG_RUNTIME_DIR: a bus there is not
// taken for the session's own, so the display start keeps a bus from being
// started instead of counting on it.
TEST_P(UserBus, IsFoundOnlyWhereTheClientWouldUseIt) {
  if (GetParam().needsRoot && geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  testing::TempDir temp;
  const std::string runtime = temp / "run";
  testing::MakeDirs(runtime);
  ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
  GetParam().arrange(runtime);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(UserBusSocket(), GetParam().found ? runtime + "/bus" : "");
  unsetenv("XDG_RUNTIME_DIR");
}

// The display start hands Qt the session's bus only where our client would
// speak to it: an address inherited from another user's session is not ours.
TEST_P(UserBus, AnInheritedAddressIsOursOnlyWhereTheClientWouldUseIt) {
  if (GetParam().needsRoot && geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  testing::TempDir temp;
  const std::string runtime = temp / "run";
  testing::MakeDirs(runtime);
  ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
  GetParam().arrange(runtime);
  unsetenv("XDG_RUNTIME_DIR");
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime + "/bus").c_str(), 1);
  EXPECT_EQ(SessionBusIsOurs(), GetParam().found);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(InheritedBus, AnAddressOfAKindNeverUsedIsNotOursAndAnAbstractNameIs) {
  unsetenv("XDG_RUNTIME_DIR");
  setenv("DBUS_SESSION_BUS_ADDRESS", "tcp:host=localhost,port=4", 1);
  EXPECT_FALSE(SessionBusIsOurs());
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:abstract=/tmp/dbus-Ab12", 1);
  EXPECT_TRUE(SessionBusIsOurs());
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_FALSE(SessionBusIsOurs());
}

INSTANTIATE_TEST_SUITE_P(
    RuntimeFolders, UserBus,
    ::testing::Values(
        UserBusRow{{"OurSocket"}, [](const std::string& run) { MakeSocketFile(run + "/bus"); }, true},
        UserBusRow{{"NoSocket"}, [](const std::string&) {}, false},
        UserBusRow{{"APlainFile"}, [](const std::string& run) { testing::WriteFile(run + "/bus", ""); }, false},
        UserBusRow{{"ASocketOfAnotherUser"},
                   [](const std::string& run) {
                     MakeSocketFile(run + "/bus");
                     EXPECT_EQ(lchown((run + "/bus").c_str(), kOtherUser, kOtherUser), 0);
                   },
                   false, true},
        UserBusRow{{"TheRuntimeFolderOfAnotherUser"},
                   [](const std::string& run) {
                     MakeSocketFile(run + "/bus");
                     EXPECT_EQ(chown(run.c_str(), kOtherUser, kOtherUser), 0);
                   },
                   false, true}),
    quilltest::RowName());

}  // namespace
}  // namespace quill
