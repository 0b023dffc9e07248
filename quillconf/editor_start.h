#pragma once
// Quillconf from its command line to the end of its window, for the program
// and for the bench that times it until the window shows.
#include <functional>

class QWidget;

namespace quill {

// Called once the editor's window has been shown.
using WindowShown = std::function<void(QWidget& window)>;

// The exit status of the program.
int StartQuillconf(int argc, char** argv, const WindowShown& shown = {});

}  // namespace quill
