#pragma once
// What the start-up steps and both programs' cores are handed: the program
// directory, the settings store and the user interaction.
#include <string>

namespace quill {

class SettingsStore;
class Interaction;

struct AppContext {
  std::string programDirectory;  // without trailing "/" (except "/")
  SettingsStore& store;
  Interaction& ui;
};

}  // namespace quill
