#include "quillrun/process_folder.h"

#include <sys/stat.h>

#include <cerrno>

#include "engine/code_file.h"
#include "engine/deletion_guard.h"
#include "platform/program_directory.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"
#include "platform/ole_date.h"
#include "platform/platform_helpers.h"
#include "platform/safe_tree.h"
#include "quillrun/run_display.h"
#include "quillrun/run_log.h"
#include "settings/protected_names.h"

namespace quill {
namespace {

constexpr char kFolderMissing[] = "ﾌｫﾙﾀﾞを発見できません";
constexpr char kNoProgram[] = "ﾌﾟﾛｸﾞﾗﾑｺｰﾄﾞを発見できません";
constexpr char kNothingSelected[] = "処理は正常終了しました";
constexpr char kFolderDone[] = "フォルダレベルは正常終了しました";
constexpr char kFileDeleted[] = "削除しました";
constexpr char kFileInUse[] = "ファイルは使用中でした";
constexpr char kFileProtected[] = "ファイル名が非削除指定されています";
constexpr char kSubfolderRemoved[] = "削除されました";
constexpr char kSubfolderNotEmpty[] = "サブオブジェクトが存在しています";

void Count(std::int32_t& counter) { AddClamped(counter, 1); }

// The subfolder holds nothing but "." and "..", hidden entries included.
bool IsEmptyFolder(const std::string& path) {
  for (const auto& name : ListMatching(path + "/*.*", {.hidden = true, .system = true, .directories = true}))
    if (name != "." && name != "..") return false;
  return true;
}

class FolderRun {
 public:
  FolderRun(FolderStage& stage, std::string folderWithSlash, FolderRecord& record)
      : s_(stage), f_(std::move(folderWithSlash)), rec_(record) {}

  void Run() {
    s_.display.ShowPhase(0, "検査中  -");
    s_.display.ShowFolder(rec_.folder);

    if (!IsExistingFolder(f_)) return Finish(kStatusError, kFolderMissing);

    FolderCode code;
    try {
      code = ReadFolderCode(s_.programDirectory, f_);
    } catch (const std::exception&) {
      rec_.status = kStatusError;
      rec_.message = kNoProgram;
      try {
        s_.log.Write(rec_);
      } catch (const std::exception&) {
        // Nothing was done in this folder; the run goes on regardless.
      }
      return;
    }

    rec_.subfolderFiles = code.subfolderFiles;
    rec_.deleteSubfolders = code.deleteSubfolders;
    rec_.ignoreUserProtection = code.ignoreUserProtection;
    rec_.ignoreSystemProtection = code.ignoreSystemProtection;
    s_.display.ShowPhase(0, "検索中  -");
    s_.display.ShowPhase(1, "処理中  -");
    RunProgram(code, s_.lists, s_.files, f_, &s_.display, s_.env);
    if (s_.files.Count() == 0) return Finish(kStatusDone, kNothingSelected);

    protection_ = ProtectedMatcher(ChooseProtection(ReadProtectedNames(s_.store), code.ignoreUserProtection, code.ignoreSystemProtection));
    SafeTree tree(f_);
    s_.display.ShowPhase(1, "削除中  -");
    const std::size_t count = s_.files.Count();
    for (std::size_t k = 0; k < count; ++k) HandleEntry(tree, s_.files.At(k));
    Finish(kStatusDone, kFolderDone);
  }

 private:
  void Finish(std::uint8_t status, const char* message) {
    rec_.status = status;
    rec_.message = message;
    s_.log.Write(rec_);
  }

  // lstat of path, relative to a descriptor of its directory kept from the
  // entry before: the entries of one folder share it, so the path is not
  // walked again for every file. Reads only; deletion goes through SafeTree.
  bool LstatEntry(const std::string& path, std::size_t slash, struct stat& st) {
    const std::string_view dir(path.data(), slash == 0 ? 1 : slash);
    if (!statDir_.valid() || statDirPath_ != dir) {
      statDir_ = Fd();
      statDirPath_.assign(dir);
      const int fd = fs().Open(statDirPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return false;
      statDir_ = Fd(fd);
    }
    return fs().FstatAt(statDir_.get(), path.c_str() + slash + 1, &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

  void HandleEntry(SafeTree& tree, const std::string& path) {
    // No entry has a NUL in its name: the system calls would see only the
    // part before it, and the guard would judge a name that is not deleted.
    if (path.find('\0') != std::string::npos) return;
    // One lstat answers existence, kind, size and date; a link is a file.
    const auto slash = path.rfind('/');
    struct stat st;
    if (slash == std::string::npos || slash + 1 == path.size() || !LstatEntry(path, slash, st)) {
      // Not a plain "folder/name" entry (or gone): the full path decides.
      if (fs().Lstat(path.c_str(), &st) != 0) return;  // vanished, or never there
    }
    if (S_ISDIR(st.st_mode)) return HandleSubfolder(tree, path);

    file_.fileName = path.substr(slash + 1);
    file_.directory = path.substr(0, slash);
    file_.folder = rec_.folder;
    s_.display.ShowProgress(path.size() >= f_.size() - 1 ? path.substr(f_.size() - 1) : path);

    file_.size = ClampToInt32(st.st_size);
    file_.modified = OleDateFromTime(st.st_mtime);
    Count(rec_.filesExamined);
    Count(s_.run.filesExamined);
    AddClamped(s_.run.bytesExamined, st.st_size);

    if (protection_.IsProtected(path)) {
      file_.status = kStatusProtected;
      file_.message = kFileProtected;
    } else if (tree.DeleteFile(path) != 0) {
      // Also the answer for a path that leaves the folder's tree.
      file_.status = kStatusNotDone;
      file_.message = kFileInUse;
    } else {
      Count(rec_.filesDeleted);
      Count(s_.run.filesDeleted);
      AddClamped(s_.run.bytesDeleted, st.st_size);
      file_.status = kStatusDone;
      file_.message = kFileDeleted;
    }
    s_.log.Write(file_);
  }

  void HandleSubfolder(SafeTree& tree, const std::string& path) {
    Count(rec_.foldersFound);
    Count(s_.run.foldersFound);
    sub_.path = path;
    sub_.folder = rec_.folder;
    if (!IsEmptyFolder(path)) {
      sub_.status = kStatusNotDone;
      sub_.message = kSubfolderNotEmpty;
    } else if (int err = tree.RemoveEmptyFolder(path); err != 0) {
      sub_.status = kStatusError;
      sub_.message = ErrorText(err);
    } else {
      Count(rec_.foldersRemoved);
      Count(s_.run.foldersRemoved);
      sub_.status = kStatusDone;
      sub_.message = kSubfolderRemoved;
    }
    s_.log.Write(sub_);
  }

  FolderStage& s_;
  const std::string f_;
  FolderRecord& rec_;
  ProtectedMatcher protection_{std::nullopt};  // parsed once per folder
  std::string statDirPath_;
  Fd statDir_;
  FileRecord file_;
  SubfolderRecord sub_;
};

}  // namespace

void ProcessFolder(FolderStage& stage, const std::string& listedPath) {
  const std::string f = WithTrailingSlash(listedPath);
  FolderRecord record;
  record.folder = f.substr(0, f.size() - 1);
  std::string failure;
  try {
    FolderRun(stage, f, record).Run();
    return;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // The folder's error path; a failure of this write breaks the run off.
  record.status = kStatusError;
  record.message = failure;
  stage.log.Write(record);
}

}  // namespace quill
