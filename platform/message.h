#pragma once
// A text for the user as ids of the message table and their arguments, not
// as finished words: it is rendered in Japanese where it is stored (the log,
// the store, what() of an error) and in the chosen language where it is
// shown (a window, a box, the notification, the terminal). Parts that are
// data (a path, a code row, the platform's error text) read the same in
// every language.
#include <concepts>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_table.h"

namespace quill {

class Message {
 public:
  // The empty text.
  Message() = default;
  // The message id with its arguments for %1, %2, ...: each a text (data), a
  // number or a message of its own.
  template <typename... Args>
  explicit Message(MessageId id, Args&&... args) {
    parts_.push_back(Part{id, {}, {Arg(std::forward<Args>(args))...}});
  }
  // Text shown as it is in every language.
  static Message Data(std::string text);

  Message& operator+=(const Message& next);
  friend Message operator+(Message first, const Message& next) { return first += next; }

  bool empty() const { return parts_.empty(); }
  // The id of the first part; nullopt when it is data or the text is empty.
  std::optional<MessageId> id() const;

  // The whole text in language, each argument in place of its placeholder.
  std::string In(Language language) const;
  // As the log and the store keep it.
  std::string Japanese() const { return In(Language::Japanese); }

 private:
  static Message Arg(Message message) { return message; }
  static Message Arg(std::string text) { return Data(std::move(text)); }
  static Message Arg(std::string_view text) { return Data(std::string(text)); }
  static Message Arg(const char* text) { return Data(text); }
  template <std::integral Number>
  static Message Arg(Number number) {
    return Data(std::to_string(number));
  }

  struct Part {
    std::optional<MessageId> id;  // none: data
    std::string data;
    std::vector<Message> args;
  };
  void AppendTo(std::string& out, Language language) const;
  std::vector<Part> parts_;
};

// The texts one after another, joined by CR LF (a line each) or by a blank
// line (a paragraph each), as message boxes break them.
Message Lines(std::initializer_list<Message> lines);
Message Paragraphs(std::initializer_list<Message> paragraphs);

// The text of id with its arguments, rendered at once as the log stores it.
template <typename... Args>
std::string JapaneseText(MessageId id, Args&&... args) {
  return Message(id, std::forward<Args>(args)...).Japanese();
}

}  // namespace quill
