#pragma once
// The one way to open a file of the program directory (Code.lst, Code.tmp,
// SaveDate.lst, the daily log, DelList.txt, the start-up lock). Another
// program or user may have put anything in its place: the last component is
// never followed through a link, the open never blocks (a FIFO, a device),
// and only a regular file is handed back.
#include <string>

#include "platform/file_lock.h"  // the files opened here are the ones locked
#include "platform/file_system.h"

namespace quill {

enum class WhenMissing { Fail, Create };

// Opens path with access (O_RDONLY, O_RDWR or O_WRONLY, with O_APPEND or O_TRUNC)
// plus O_NOFOLLOW | O_NONBLOCK. A missing file is created empty, 0600 whatever
// the umask, with O_EXCL when asked to; when another creator wins that race, the file is opened
// again as it now stands. A link (dangling or not), a folder, a FIFO or any
// other non-regular entry raises NotRegularFile naming path, with nothing
// followed, created or written; other failures raise the platform error.
Fd OpenProgramFile(const std::string& path, int access, WhenMissing missing);

// The whole content of the file opened as above for reading: the "opening
// creates a missing file" of the formats when missing is Create.
std::string ReadProgramFile(const std::string& path, WhenMissing missing);

// Opens path as above (created when missing) and takes an exclusive flock on
// it as LockFile does (bounded, the user's own file only), held until the
// returned descriptor is closed.
Fd HoldExclusiveLock(const std::string& path);

// A file whose path the user typed (quillsweep-log FILE): the link typed is
// followed, but the open never blocks and only a regular file is handed
// back; anything else raises NotRegularFile naming path.
Fd OpenTypedFile(const std::string& path);

// The text of NotRegularFile for path.
std::string NotRegularFileText(const std::string& path);

}  // namespace quill
