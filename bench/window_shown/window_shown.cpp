// Quillconf's own start, ended at the window's first paint, so that a script
// can time the editor until its window shows:
//   bench_window_shown prepare DIR FOLDERS   a program directory DIR with FOLDERS
//                                            configured folders and a store in DIR/config
//   bench_window_shown [Quillconf's arguments]  the editor, from a copy of this
//                                            program inside the program directory
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "platform/clock.h"
#include "quillconf/editor_start.h"
#include "quit_at_first_paint.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace {

// Each folder with a small program, as a user's would be; the store at the
// current version, so that no start-up step asks anything.
int Prepare(const std::string& dir, int folders) {
  namespace fs = std::filesystem;
  fs::create_directories(dir + "/folders");
  quill::SettingsStore store(dir + "/config/quillsweep/settings.sqlite3");
  store.WriteSetting(quill::kAppName, quill::kSystemSection, quill::kVersionKey,
                     std::to_string(quill::kCurrentVersion));
  for (int i = 0; i < folders; ++i) {
    quill::FolderCode record;
    record.path = dir + "/folders/k" + std::to_string(i);
    fs::create_directories(record.path);
    record.updated = quill::NowOleDate();
    record.opcodes = {0, quill::kGetFile, quill::kDelete};
    record.arguments = {"", "1, \"*.tmp\"", "1"};
    quill::AppendFolderCode(dir, record);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "prepare") == 0) {
    if (argc != 4) {
      std::cerr << "usage: bench_window_shown prepare DIR FOLDERS\n";
      return 2;
    }
    return Prepare(argv[2], std::atoi(argv[3]));
  }
  QuitAtFirstPaint quit;
  return quill::StartQuillconf(argc, argv, [&](QWidget& window) {
    window.installEventFilter(&quit);
    window.update();
  });
}
