/*
 * Tests file type, then owner, then write bits, and returns the first failure.
 */
#include "platform/owner_trust.h"

namespace quill {

std::optional<MessageId> FolderDistrust(const struct stat& st, uid_t uid, FolderTrust trust) {
  if (!S_ISDIR(st.st_mode)) return MessageId::NoFolder;
  if (st.st_uid != uid && !(trust.rootMayOwn && st.st_uid == 0)) return MessageId::FolderOfOtherUser;
  // With sharedMayBe, mode 1777 passes but 0777 does not.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(trust.sharedMayBe && (st.st_mode & S_ISVTX) != 0))
    return MessageId::FolderOthersMayWrite;
  return std::nullopt;
}

}  // namespace quill
