#pragma once
// An editor window over a temporary program directory and settings store,
// with the scripted interaction and a fixed clock, and small helpers to
// reach its controls by name and to build the bytes of Code.lst.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/folder_code.h"
#include "platform/clock.h"
#include "quillconf/setup_window.h"
#include "settings/settings_store.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace quill::testing {

// 2026-12-20 10:00 UTC; only its being fixed matters.
constexpr std::time_t kNow = 1797760800;

class Editor {
 public:
  // Translated: the scripted interaction records the window's messages in the
  // language of the Translations alive when the editor is made, as the user
  // reads them in the program.
  enum class Texts { AsWritten, Translated };
  explicit Editor(Texts texts = Texts::AsWritten);
  ~Editor();

  // Runs the window's load and shows it; false when the load ended the program.
  bool Open();

  SetupWindow& window() { return *window_; }
  ScriptedInteraction& ui() { return ui_; }
  SettingsStore& store() { return *store_; }
  const std::string& dir() const { return programDir_.path(); }
  std::string Path(const std::string& name) const { return programDir_ / name; }

  QPushButton* Button(const char* name);
  QListWidget* List(const char* name);
  QCheckBox* Option(int index);
  // A real mouse click; a disabled button ignores it.
  void Click(const char* name);
  void ClickPage(int index);
  // Which of the named buttons are enabled, as a text such as "comDel comSave".
  QString Enabled(const std::vector<const char*>& names);
  std::vector<std::string> Rows(const char* list);
  // Makes rows of lstCode selected (and the first of them current), as clicks do.
  void SelectCode(const std::vector<int>& rows, int current);

  std::string CodeFile() const;
  void WriteCodeFile(const std::string& bytes) const;

 private:
  TempDir programDir_;
  TempDir configDir_;
  ManualClock clock_{kNow};
  std::unique_ptr<SettingsStore> store_;
  ScriptedInteraction ui_;
  std::unique_ptr<AppContext> ctx_;
  std::unique_ptr<SetupWindow> window_;
};

// A folder record with the given options and (opcode, argument) slots after slot 0.
FolderCode Folder(const std::string& path, std::vector<std::pair<int, std::string>> program = {},
                  std::int16_t options = 0);
// Kind byte and body, as Code.lst holds them.
std::string Entry(std::uint8_t kind, const FolderCode& record);
// The record the window writes at the fixed clock.
double NowDate();

// The list of strings as one text for comparisons with readable failures.
QString Joined(const std::vector<std::string>& rows);

}  // namespace quill::testing
