#pragma once
// Before a windowed program creates its QApplication: a display to show
// windows on, or one line on stderr and exit status 1 instead of Qt's abort;
// and, without a session bus, no D-Bus daemon started on the program's
// behalf (the toolkit's accessibility bridge would have libdbus run
// dbus-launch): the program starts no other program.
//
//   gui::DisplayStart display("Quillconf", "it needs a desktop session");
//   if (!display.ok()) return 1;
//   QApplication app(argc, argv);
//   display.Opened();
namespace quill::gui {

class DisplayStart {
 public:
  // program names the program in the line; advice follows it.
  DisplayStart(const char* program, const char* advice);
  ~DisplayStart();
  DisplayStart(const DisplayStart&) = delete;
  DisplayStart& operator=(const DisplayStart&) = delete;

  // False after the line was printed: there is no display to try.
  bool ok() const { return ok_; }
  // The application exists: Qt's own messages go where they went before.
  void Opened();

 private:
  bool ok_ = true;
  bool watching_ = false;
};

}  // namespace quill::gui
