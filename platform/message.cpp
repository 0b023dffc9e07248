/*
 * Renders a Message by walking its parts: data is copied, while an id is looked up in the table
 * and its placeholders are replaced by the arguments, which are messages themselves and so recurse
 * through AppendTo in the same language. Lines and Paragraphs build longer messages from shorter
 * ones. StoredMessageId goes from a rendered Japanese text back to its id.
 */
#include "platform/message.h"

#include <unordered_map>

namespace quill {

namespace {

bool IsPlaceholder(std::string_view text, std::size_t at) {
  return text[at] == '%' && at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9';
}

bool HasPlaceholder(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (IsPlaceholder(text, i)) return true;
  return false;
}

}  // namespace

Message Message::Data(std::string text) {
  Message m;
  m.parts_.push_back(Part{std::nullopt, std::move(text), {}});
  return m;
}

Message& Message::operator+=(const Message& next) {
  parts_.insert(parts_.end(), next.parts_.begin(), next.parts_.end());
  return *this;
}

std::optional<MessageId> Message::id() const { return parts_.empty() ? std::nullopt : parts_.front().id; }

void Message::AppendTo(std::string& out, Language language) const {
  for (const Part& part : parts_) {
    if (!part.id) {
      out += part.data;
      continue;
    }
    // Filled in one pass, so an argument that holds "%1" stays as it is.
    const std::string_view text = MessageText(*part.id, language);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (IsPlaceholder(text, i)) {
        // %1 is argument 0 and %3 is argument 2; a placeholder without its argument adds nothing.
        const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
        if (n < part.args.size()) part.args[n].AppendTo(out, language);
        // Steps onto the digit, which the loop's own increment then passes.
        ++i;
      } else {
        out += text[i];
      }
    }
  }
}

std::string Message::In(Language language) const {
  std::string out;
  AppendTo(out, language);
  return out;
}

namespace {

Message Joined(std::initializer_list<Message> texts, const char* separator) {
  Message out;
  bool first = true;
  for (const Message& text : texts) {
    // Stands between texts only; an empty text in the list still gets its separators.
    if (!first) out += Message::Data(separator);
    out += text;
    first = false;
  }
  return out;
}

}  // namespace

Message Lines(std::initializer_list<Message> lines) { return Joined(lines, "\r\n"); }
Message Paragraphs(std::initializer_list<Message> paragraphs) { return Joined(paragraphs, "\r\n\r\n"); }

std::optional<MessageId> StoredMessageId(std::string_view stored) {
  static const std::unordered_map<std::string_view, MessageId> byText = [] {
    std::unordered_map<std::string_view, MessageId> map;
    for (const MessageRow& row : kMessageTable) {
      // Such a text is stored with its arguments filled in, so the raw row cannot serve as a key.
      if (!HasPlaceholder(row.japanese)) map.emplace(row.japanese, row.id);
    }
    return map;
  }();
  const auto found = byText.find(stored);
  return found == byText.end() ? std::nullopt : std::optional<MessageId>(found->second);
}

}  // namespace quill
