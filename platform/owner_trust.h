#pragma once
// Which folders a user's run may put files in or take its peers from: the
// one rule that the program directory, the trash and the session bus share,
// so that a folder another user controls is never trusted because the
// environment names it.
#include <sys/stat.h>
#include <sys/types.h>

#include <optional>

#include "platform/message_table.h"

namespace quill {

struct FolderTrust {
  bool rootMayOwn = false;   // a folder of root's is trusted too
  bool sharedMayBe = false;  // others may write to it when the sticky bit keeps them off our entries
};

// Why uid cannot trust the folder that st describes (st of the folder itself,
// any link already resolved): NoFolder, FolderOfOtherUser or
// FolderOthersMayWrite; nullopt when it can. A folder that its group or
// others may write to is never trusted, unless trust allows a shared one.
std::optional<MessageId> FolderDistrust(const struct stat& st, uid_t uid, FolderTrust trust);

}  // namespace quill
