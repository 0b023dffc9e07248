#include "engine/pattern_match.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/text_chars.h"

namespace quill {

// Characters are those of DecodeChar, so "?" takes one whole character of a
// Japanese name; a stray byte stands for itself, ordered after every code
// point. Decoding is strict, so equal values mean equal bytes.

bool CompiledPattern::Token::Matches(std::uint32_t c) const {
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

// Parsed in full before any text is seen, so a malformed pattern is refused
// whatever the text.
CompiledPattern::CompiledPattern(std::string_view pattern) {
  std::vector<std::string_view> literalBytes;  // by token index: the bytes a Literal was read from
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '*') {
      ++i;
      if (tokens_.empty() || tokens_.back().kind != Token::AnyRun) tokens_.emplace_back(Token::AnyRun);
    } else if (c == '?') {
      ++i;
      tokens_.emplace_back(Token::AnyOne);
    } else if (c == '#') {
      ++i;
      tokens_.emplace_back(Token::Digit);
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
        const std::uint32_t low = DecodeChar(pattern, i);
        std::uint32_t high = low;
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
          ++i;
          high = DecodeChar(pattern, i);
          if (high < low) ThrowInvalidArgument();
        }
        group.ranges.emplace_back(low, high);
      }
      if (!closed) ThrowInvalidArgument();
      // "[]" stands for the empty run: it matches nothing and consumes nothing.
      if (group.negated || !group.ranges.empty()) tokens_.push_back(std::move(group));
    } else {
      const std::size_t from = i;
      Token literal(Token::Literal);
      literal.literal = DecodeChar(pattern, i);
      tokens_.push_back(std::move(literal));
      literalBytes.resize(tokens_.size());
      literalBytes.back() = pattern.substr(from, i - from);
    }
  }

  // Byte compares stand in for the token walk only where they provably agree:
  // - literals alone: strict decoding is one-to-one, so equal characters are
  //   equal bytes;
  // - with "*": only ASCII literals, since an ASCII byte is never part of a
  //   longer sequence and always decodes as itself, wherever it stands; a
  //   stray or multi-byte literal could match bytes in the middle of a
  //   character.
  std::vector<std::size_t> stars;
  bool ascii = true;
  for (std::size_t k = 0; k < tokens_.size(); ++k) {
    const Token& token = tokens_[k];
    if (token.kind == Token::AnyRun) {
      stars.push_back(k);
    } else if (token.kind != Token::Literal) {
      return;
    } else {
      ascii = ascii && token.literal < 0x80;
    }
  }
  const auto join = [&](std::size_t from, std::size_t to) {  // literal bytes of tokens [from, to)
    std::string bytes;
    for (std::size_t k = from; k < to; ++k) bytes += literalBytes[k];
    return bytes;
  };
  if (stars.empty()) {
    shape_ = Shape::Exact;
    head_ = join(0, tokens_.size());
  } else if (!ascii) {
    return;
  } else if (stars.size() == 1) {
    shape_ = Shape::Affixes;
    head_ = join(0, stars[0]);
    tail_ = join(stars[0] + 1, tokens_.size());
  } else if (stars.size() == 2 && stars[0] == 0 && stars[1] == tokens_.size() - 1) {
    shape_ = Shape::Contains;
    head_ = join(1, stars[1]);
  }
}

bool CompiledPattern::Matches(std::string_view text) const {
  switch (shape_) {
    case Shape::Exact: return text == head_;
    case Shape::Affixes:
      return text.size() >= head_.size() + tail_.size() && text.starts_with(head_) && text.ends_with(tail_);
    case Shape::Contains: return text.find(head_) != std::string_view::npos;
    case Shape::General: break;
  }
  return MatchTokens(text);
}

// Every token but "*" takes exactly one character, so on a mismatch it is
// enough to let the latest "*" take one character more: no deeper
// backtracking is ever needed. Positions are byte offsets at character starts.
bool CompiledPattern::MatchTokens(std::string_view text) const {
  const std::size_t n = tokens_.size();
  std::size_t t = 0, p = 0;
  std::size_t starToken = n, starChar = 0;
  while (t < text.size()) {
    if (p < n && tokens_[p].kind == Token::AnyRun) {
      starToken = p++;
      starChar = t;
      continue;
    }
    std::size_t next = t;
    const std::uint32_t c = DecodeChar(text, next);
    if (p < n && tokens_[p].Matches(c)) {
      ++p;
      t = next;
    } else if (starToken < n) {
      p = starToken + 1;
      DecodeChar(text, starChar);
      t = starChar;
    } else {
      return false;
    }
  }
  while (p < n && tokens_[p].kind == Token::AnyRun) ++p;
  return p == n;
}

bool PatternMatch(std::string_view text, std::string_view pattern) {
  return CompiledPattern(pattern).Matches(text);
}

}  // namespace quill
