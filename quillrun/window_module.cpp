// The module quillrun-window.so: Qt, the strip and the message boxes.
#include "quillrun/window_module.h"

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "gui/display_start.h"
#include "gui/metrics.h"
#include "gui/qt_interaction.h"
#include "gui/translation.h"
#include "gui/window_system.h"
#include "quillrun/fmain_window.h"
#include "run/terminal_interaction.h"
#include "run/window_gate.h"
#include "platform/address_space.h"
#include "platform/interaction.h"
#include "platform/language.h"
#include "platform/window_places.h"

namespace quill {
namespace {

// The run's thread asks; the boxes open on the window's thread.
class WindowThreadInteraction : public Interaction {
 public:
  WindowThreadInteraction(FMainWindow& window, Interaction& inner) : window_(window), inner_(inner) {}
  void ShowMessage(const Message& text) override {
    window_.OnWindowThread([&] { inner_.ShowMessage(text); });
  }
  bool AskYesNo(const Message& text, MessageIcon icon) override {
    bool yes = false;
    window_.OnWindowThread([&] { yes = inner_.AskYesNo(text, icon); });
    return yes;
  }
  std::string InputBox(const Message& prompt, const std::string& defaultText) override {
    std::string answer;
    window_.OnWindowThread([&] { answer = inner_.InputBox(prompt, defaultText); });
    return answer;
  }
  std::string PickFolder() override {
    std::string folder;
    window_.OnWindowThread([&] { folder = inner_.PickFolder(); });
    return folder;
  }

 private:
  FMainWindow& window_;
  Interaction& inner_;
};

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// What the toolkit, the strip, its threads and a box need beyond the loaded
// libraries, with room to spare: about 45 MiB on X, 23 MiB offscreen. Short
// of it, fontconfig crashes or Qt's X thread hangs instead of failing.
constexpr std::size_t kWindowRoom = std::size_t{64} << 20;

int WithWindow(int argc, char** argv, WindowedRun* run) {
  if (!HasAddressSpaceFor(kWindowRoom)) return run->WindowFailed();
  std::optional<gui::PlatformChoice> platform(std::in_place, gui::WindowNeeds::PlacedStrip);
  gui::DisplayStart display("Quillrun", "run it in a desktop session, or with --no-window");
  if (!display.ok()) return 1;
  // Fontconfig reads its configuration, and the run opens its store and takes
  // its start-up steps, while Qt starts and the strip is built.
  gui::BeginFaceLookUp();
  const Language language = ChooseLanguageFromEnvironment();
  WindowGate gate;
  int status = 1;
  std::thread worker([&] {
    status = run->Run(gate, gate);
    gate.RunEnded();
  });
  // Whichever way the window fails, the run ends at its first word to the strip.
  TerminalInteraction terminal(language);
  struct EndsTheRun {
    WindowGate& gate;
    Interaction& terminal;
    std::thread& worker;
    ~EndsTheRun() {
      if (!worker.joinable()) return;
      gate.Fail(terminal);
      worker.join();
    }
  } endsTheRun{gate, terminal, worker};

  // The application may outlive this call (gui::EndApplication): so does its argc.
  static int arguments;
  arguments = argc;
  auto app = std::make_unique<QApplication>(arguments, argv);
  platform.reset();
  display.Opened();
  gui::NameForDesktop("Quillrun", "quillsweep-quillrun");
  {
    gui::Translations translations(language, QStringLiteral("quillrun"));
    gui::QtInteraction boxes(QStringLiteral("Quillsweep"));
    // Another run's strip may be up already, counting down or waiting for this one's lock.
    WindowPlaces places = WindowPlaces::Join(FindRuntimeFolder(std::getenv("XDG_RUNTIME_DIR")), "quillrun-strip");
    FMainWindow window(&places);
    boxes.SetParent(&window);
    WindowThreadInteraction ui(window, boxes);
    gate.Open(window, ui, [&] {
      QMetaObject::invokeMethod(app.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    try {
      app->exec();
    } catch (const std::bad_alloc&) {
      run->Abandon();  // an event handler found no memory; Qt cannot go on from here
    }
    worker.join();
  }
  gui::EndApplication(app);
  return status;
}

}  // namespace
}  // namespace quill

extern "C" __attribute__((visibility("default"))) int QuillrunWithWindow(int argc, char** argv,
                                                                         quill::WindowedRun* run) {
  using namespace quill;
  try {
    return WithWindow(argc, argv, run);
  } catch (const std::bad_alloc&) {
    // Qt, the strip or the run's thread found no memory: the run has deleted nothing.
    return run->WindowFailed();
  } catch (const std::system_error&) {
    return run->WindowFailed();  // no thread: no room for its stack
  }
}
