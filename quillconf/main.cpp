// Quillconf, the settings editor.
#include "quillconf/editor_start.h"

int main(int argc, char** argv) { return quill::StartQuillconf(argc, argv); }
