/*
 * Builds a file record from a path, moves the file to the trash and lets the outcome decide the
 * record's status and message.
 */
#include "support/trashed_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/ole_date.h"
#include "platform/path_rules.h"
#include "platform/safe_tree.h"
#include "platform/trash.h"

namespace quill::testing {

FileRecord TrashForLog(const std::string& dataHome, const std::string& folder, const std::string& relative) {
  const std::string path = JoinPath(folder, relative);
  FileRecord file;
  file.fileName = FileNamePart(path);
  // For /w/sub/a.tmp this keeps 12 - 5 - 1 = 6 characters: /w/sub, without the slash.
  file.directory = path.substr(0, path.size() - file.fileName.size() - 1);
  file.folder = folder;
  struct stat st {};
  // Size and time are read before the move, because afterwards the path is gone.
  if (lstat(path.c_str(), &st) == 0) {
    file.size = ClampToInt32(st.st_size);
    file.modified = OleDateFromTime(st.st_mtime);
  }
  Trash trash(dataHome, getuid());
  SafeTree tree(folder);
  TrashOutcome moved;
  tree.AtParent(path, [&](int fd, const std::string& parent, const std::string& name) {
    moved = trash.MoveToTrash(fd, parent, name);
  });
  file.status = moved.moved ? kStatusDone : kStatusNotDone;
  file.message = moved.moved ? std::string(StoredText(MessageId::FileTrashed)) : moved.message;
  return file;
}

}  // namespace quill::testing
