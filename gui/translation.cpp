#include "gui/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace quill::gui {

namespace {

constexpr char kContext[] = "Quillsweep";

// Texts of the core that carry a variable part; each %n stands for one.
// The catalogues translate them as they stand here.
const char* const kPatterns[] = {
    QT_TRANSLATE_NOOP("Quillsweep", "「%1」を削除できませんでした。"),
    QT_TRANSLATE_NOOP("Quillsweep", "設定ファイル「%1」を使用できません。"),
    QT_TRANSLATE_NOOP("Quillsweep", "フォルダ「%1」を作成できません: %2"),
    QT_TRANSLATE_NOOP("Quillsweep", "Ver %1 --> %2"),
    QT_TRANSLATE_NOOP("Quillsweep", "コンパイルは完了しました。いままで Version %1 のご利用ありがとうございました。m(_ _)m"),
    QT_TRANSLATE_NOOP("Quillsweep", "文字列が長すぎます（%1 バイト、上限 65535 バイト）。"),
    QT_TRANSLATE_NOOP("Quillsweep", "「%1」は通常のファイルではないため開けません。"
                                    "リンク、フォルダ、パイプなどを取り除いてから、もう一度実行してください。"),
    QT_TRANSLATE_NOOP("Quillsweep", "「%1」が壊れているため、Ver2.10 の形式に変換できません。"
                                    "このファイルを別の場所へ移すか名前を変えてから、もう一度起動してください。"
                                    "登録されていたフォルダは、そのあと設定し直してください。"),
    QT_TRANSLATE_NOOP("Quillsweep", "処理開始まであと %1 秒"),
};

bool StartsWithEnglish(std::string_view value) { return value.substr(0, 2) == "en"; }

QString FromBytes(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
std::string ToBytes(const QString& text) { return text.toUtf8().toStdString(); }

// The pattern as an anchored expression, each %n one captured run.
struct CompiledPattern {
  const char* source;
  QRegularExpression expression;
};

const std::vector<CompiledPattern>& Patterns() {
  static const std::vector<CompiledPattern> compiled = [] {
    std::vector<CompiledPattern> out;
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const char* source : kPatterns) {
      const QString text = QString::fromUtf8(source);
      QString expression = QStringLiteral("^");
      qsizetype at = 0;
      for (auto match = placeholder.globalMatch(text); match.hasNext();) {
        const auto m = match.next();
        expression += QRegularExpression::escape(text.mid(at, m.capturedStart() - at)) + QStringLiteral("(.*)");
        at = m.capturedEnd();
      }
      expression += QRegularExpression::escape(text.mid(at)) + QStringLiteral("$");
      out.push_back({source, QRegularExpression(expression)});
    }
    return out;
  }();
  return compiled;
}

// The line's translation, or nothing when no catalogue knows it.
std::optional<std::string> TranslateLine(const std::string& bytes) {
  if (bytes.empty() || bytes.find('\0') != std::string::npos) return std::nullopt;
  const QString line = FromBytes(bytes);
  const QString whole = QCoreApplication::translate(kContext, bytes.c_str());
  if (whole != line) return ToBytes(whole);
  for (const CompiledPattern& pattern : Patterns()) {
    const auto match = pattern.expression.match(line);
    if (!match.hasMatch()) continue;
    const QString translated = QCoreApplication::translate(kContext, pattern.source);
    if (translated == QString::fromUtf8(pattern.source)) return std::nullopt;
    // Filled in one go, so a variable part that holds "%1" stays as it is.
    QStringList parts;
    for (int i = 1; i <= match.lastCapturedIndex(); ++i) parts << match.captured(i);
    switch (parts.size()) {
      case 1: return ToBytes(translated.arg(parts[0]));
      case 2: return ToBytes(translated.arg(parts[0], parts[1]));
      default: return ToBytes(translated.arg(parts[0], parts[1], parts[2]));
    }
  }
  return std::nullopt;
}

}  // namespace

Language ChooseLanguage(const std::function<const char*(const char*)>& variable) {
  auto value = [&](const char* name) -> std::string_view {
    const char* v = variable(name);
    return v ? std::string_view(v) : std::string_view();
  };
  if (std::string_view own = value("QUILLSWEEP_LANG"); !own.empty()) {
    return StartsWithEnglish(own) ? Language::English : Language::Japanese;
  }
  // LANGUAGE is a list in the user's order of preference.
  std::string_view list = value("LANGUAGE");
  while (!list.empty()) {
    const std::string_view entry = list.substr(0, list.find(':'));
    if (StartsWithEnglish(entry)) return Language::English;
    if (entry.substr(0, 2) == "ja") return Language::Japanese;
    list.remove_prefix(std::min(list.size(), entry.size() + 1));
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (std::string_view v = value(name); !v.empty()) {
      return StartsWithEnglish(v) ? Language::English : Language::Japanese;
    }
  }
  return Language::Japanese;
}

Language ChooseLanguageFromEnvironment() {
  return ChooseLanguage([](const char* name) { return std::getenv(name); });
}

Translations::Translations(Language language, const QString& program) : language_(language) {
  if (language == Language::English) {
    complete_ = Install(QStringLiteral("quillsweep_en"), QStringLiteral(":/i18n")) &&
                Install(program + QStringLiteral("_en"), QStringLiteral(":/i18n"));
  } else {
    complete_ = Install(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  }
}

Translations::~Translations() {
  for (const auto& translator : installed_) QCoreApplication::removeTranslator(translator.get());
}

bool Translations::Install(const QString& file, const QString& directory) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(file, directory)) return false;
  QCoreApplication::installTranslator(translator.get());
  installed_.push_back(std::move(translator));
  return true;
}

QString Tr(const char* japanese) { return QCoreApplication::translate(kContext, japanese); }

std::string TranslateShown(const std::string& text) {
  if (auto whole = TranslateLine(text)) return *whole;
  // Messages are lines joined by CR LF; each line is translated alone, and
  // a line no catalogue knows keeps its bytes.
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    out += TranslateLine(line).value_or(line);
    if (end == std::string::npos) return out;
    out += "\r\n";
    start = end + 2;
  }
}

void TranslatingInteraction::ShowMessage(const std::string& text) { inner_.ShowMessage(TranslateShown(text)); }

bool TranslatingInteraction::AskYesNo(const std::string& text, MessageIcon icon) {
  return inner_.AskYesNo(TranslateShown(text), icon);
}

std::string TranslatingInteraction::InputBox(const std::string& prompt, const std::string& defaultText) {
  return inner_.InputBox(TranslateShown(prompt), defaultText);
}

std::string TranslatingInteraction::PickFolder() { return inner_.PickFolder(); }

}  // namespace quill::gui
