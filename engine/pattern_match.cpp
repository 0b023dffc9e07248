#include "engine/pattern_match.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace quill {

namespace {

// Characters are UTF-8 code points, so "?" takes one whole character of a
// Japanese name; a byte that starts no valid sequence stands for itself,
// ordered after every code point. Decoding is strict, so equal values mean
// equal bytes.
constexpr std::uint32_t kStrayByte = 0x110000;

std::uint32_t NextChar(std::string_view s, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t length;
  std::uint32_t value;
  std::uint32_t least;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    ++i;
    return kStrayByte + lead;
  }
  if (s.size() - i >= length) {
    bool valid = true;
    for (std::size_t k = 1; k < length && valid; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      valid = (next & 0xC0) == 0x80;
      value = (value << 6) | (next & 0x3F);
    }
    if (valid && value >= least && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
      i += length;
      return value;
    }
  }
  ++i;
  return kStrayByte + lead;
}

struct Token {
  enum Kind { Literal, AnyOne, AnyRun, Digit, Group };
  explicit Token(Kind k) : kind(k) {}

  Kind kind;
  std::uint32_t literal = 0;
  bool negated = false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // inclusive

  bool Matches(std::uint32_t c) const {
    switch (kind) {
      case Literal: return c == literal;
      case AnyOne: return true;
      case Digit: return c >= '0' && c <= '9';
      case Group: {
        bool listed = false;
        for (const auto& [low, high] : ranges) listed = listed || (c >= low && c <= high);
        return listed != negated;
      }
      case AnyRun: break;
    }
    return false;
  }
};

// Parsed in full before matching, so a malformed pattern is refused whatever
// the text.
std::vector<Token> Parse(std::string_view pattern) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '*') {
      ++i;
      if (tokens.empty() || tokens.back().kind != Token::AnyRun) tokens.emplace_back(Token::AnyRun);
    } else if (c == '?') {
      ++i;
      tokens.emplace_back(Token::AnyOne);
    } else if (c == '#') {
      ++i;
      tokens.emplace_back(Token::Digit);
    } else if (c == '[') {
      Token group(Token::Group);
      ++i;
      if (i < pattern.size() && pattern[i] == '!') {
        group.negated = true;
        ++i;
      }
      bool closed = false;
      while (i < pattern.size()) {
        if (pattern[i] == ']') {
          ++i;
          closed = true;
          break;
        }
        const std::uint32_t low = NextChar(pattern, i);
        std::uint32_t high = low;
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
          ++i;
          high = NextChar(pattern, i);
          if (high < low) ThrowInvalidArgument();
        }
        group.ranges.emplace_back(low, high);
      }
      if (!closed) ThrowInvalidArgument();
      // "[]" stands for the empty run: it matches nothing and consumes nothing.
      if (group.negated || !group.ranges.empty()) tokens.push_back(std::move(group));
    } else {
      Token literal(Token::Literal);
      literal.literal = NextChar(pattern, i);
      tokens.push_back(std::move(literal));
    }
  }
  return tokens;
}

}  // namespace

bool PatternMatch(std::string_view text, std::string_view pattern) {
  const std::vector<Token> tokens = Parse(pattern);
  std::vector<std::uint32_t> chars;
  chars.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) chars.push_back(NextChar(text, i));

  // Every token but "*" takes exactly one character, so on a mismatch it is
  // enough to let the latest "*" take one character more: no deeper
  // backtracking is ever needed.
  std::size_t t = 0, p = 0;
  std::size_t starToken = tokens.size(), starChar = 0;
  while (t < chars.size()) {
    if (p < tokens.size() && tokens[p].kind == Token::AnyRun) {
      starToken = p++;
      starChar = t;
    } else if (p < tokens.size() && tokens[p].Matches(chars[t])) {
      ++p;
      ++t;
    } else if (starToken < tokens.size()) {
      p = starToken + 1;
      t = ++starChar;
    } else {
      return false;
    }
  }
  while (p < tokens.size() && tokens[p].kind == Token::AnyRun) ++p;
  return p == tokens.size();
}

}  // namespace quill
