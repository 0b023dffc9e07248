#pragma once
// The temporary folder the environment names.
#include <string>

namespace quill {

// $TMPDIR, else /tmp, ending in "/"; empty when longer than 255 bytes.
std::string TempFolderPath();

}  // namespace quill
