// Writes a daily log of the given size in MB, as a day of large runs leaves
// it: runs of 10 folders, each with files deleted, trashed, protected or in
// use and a subfolder removed, through the writer's own encoders.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/log_records.h"
#include "platform/ole_date.h"

using namespace quill;

namespace {

// The kind byte is passed beside the record and nothing ties the two together, so each call must
// name the kind that belongs to its record type. Encode is chosen by that type.
template <typename Record>
void Put(std::FILE* out, std::uint8_t kind, const Record& record) {
  PackedWriter entry;
  entry.Byte(kind);
  Encode(entry, record);
  const std::string bytes = entry.Take();
  std::fwrite(bytes.data(), 1, bytes.size(), out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_log FILE MEGABYTES\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  // An argument with no leading number reads as 0, so the loop never runs and the log stays empty.
  const long wanted = std::atol(argv[2]) * 1024L * 1024L;
  const double start = OleDateFromLocal({2026, 12, 20, 8, 0, 0});
  const char* messages[] = {"削除しました", "ごみ箱に移動しました", "ファイル名が非削除指定されています",
                            "ファイルは使用中でした"};
  const std::uint8_t statuses[] = {kStatusDone, kStatusDone, kStatusProtected, kStatusNotDone};
  // The size is tested before each run, folder and file, but the closing records are written
  // regardless. The log therefore ends with a complete run and slightly above the wanted size.
  for (long run = 0; std::ftell(out) < wanted; ++run) {
    const char start_marker = static_cast<char>(kLogStart);
    std::fwrite(&start_marker, 1, 1, out);
    for (int f = 0; f < 10 && std::ftell(out) < wanted; ++f) {
      const std::string folder = "/home/user/Downloads/folder" + std::to_string(f);
      FolderRecord done;
      done.folder = folder;
      for (int i = 0; i < 5000 && std::ftell(out) < wanted; ++i) {
        // i % 4 picks status and message together, so both arrays must keep the same order: i = 2
        // gives kStatusProtected with the third message.
        FileRecord file;
        file.folder = folder;
        file.directory = folder + "/sub" + std::to_string(i % 7);
        file.fileName = "download-" + std::to_string(run) + "-" + std::to_string(i) + ".part";
        file.size = 1000 + i;
        // OLE dates count in days, so this is three days before the start.
        file.modified = start - 3;
        file.status = statuses[i % 4];
        file.message = messages[i % 4];
        Put(out, kLogFile, file);
        // Counted per file written, so the total still holds when the size limit ends the folder
        // early.
        ++done.filesExamined;
      }
      SubfolderRecord sub;
      sub.folder = folder;
      sub.path = folder + "/sub0";
      sub.status = kStatusDone;
      sub.message = "削除されました";
      Put(out, kLogSubfolder, sub);
      done.status = kStatusDone;
      done.message = "フォルダレベルは正常終了しました";
      Put(out, kLogFolder, done);
    }
    RunRecord closing;
    // A day has 1440 minutes, so each run starts one minute after the last: run 60 starts at 9:00.
    closing.startTime = start + run / 1440.0;
    closing.status = kStatusDone;
    closing.message = "プログラムレベルは正常終了しました";
    Put(out, kLogRun, closing);
  }
  // Buffered bytes may be written only here, so a failed close must also fail the program.
  return std::fclose(out) == 0 ? 0 : 1;
}
