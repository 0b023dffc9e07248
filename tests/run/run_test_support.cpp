/*
 * Turns raw log bytes into entries, and entries into short one-line texts that a test can compare
 * whole. ParseLog walks the bytes with one reader, and each record decoder it calls leaves that
 * reader at the next kind byte. Describe then renders an entry by its kind, with the test's
 * temporary base path cut off so that expected texts stay fixed. Program goes the other way,
 * building a folder program as input for a run.
 */
#include "run_test_support.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/packed_record.h"

namespace quill::testing {

std::vector<LogEntry> ParseLog(const std::string& bytes) {
  std::vector<LogEntry> entries;
  PackedReader in(bytes);
  while (!in.AtEnd()) {
    // Value-initialised, so the records that the kind does not select keep their defaults.
    LogEntry e{};
    e.kind = in.Byte();
    switch (e.kind) {
      case kLogStart: break;
      case kLogRun: e.run = DecodeRunRecord(in); break;
      case kLogFolder: e.folder = DecodeFolderRecord(in); break;
      case kLogFile: e.file = DecodeFileRecord(in); break;
      case kLogSubfolder: e.subfolder = DecodeSubfolderRecord(in); break;
      // Without a decoder the record's length is unknown, so the next entry could not be found.
      default: throw std::runtime_error("unknown log kind " + std::to_string(e.kind));
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

namespace {
std::string Cut(const std::string& path, const std::string& base) {
  // A plain text prefix, so base needs its trailing slash: "/w/" turns "/w/temp" into "temp",
  // while "/w" would leave "/temp". Other paths come back whole.
  return path.compare(0, base.size(), base) == 0 ? path.substr(base.size()) : path;
}
}  // namespace

std::string Describe(const LogEntry& e, const std::string& base) {
  switch (e.kind) {
    case kLogStart: return "START";
    case kLogRun: return "RUN " + std::to_string(e.run.status) + " " + e.run.message;
    case kLogFolder:
      return "FOLDER " + Cut(e.folder.folder, base) + " " + std::to_string(e.folder.status) + " " +
             e.folder.message + " " + std::to_string(e.folder.filesExamined) + "/" +
             std::to_string(e.folder.filesDeleted) + "/" + std::to_string(e.folder.foldersFound) + "/" +
             std::to_string(e.folder.foldersRemoved);
    case kLogFile:
      return "FILE " + Cut(e.file.directory + "/" + e.file.fileName, base) + " " +
             std::to_string(e.file.status) + " " + e.file.message;
    case kLogSubfolder:
      return "SUB " + Cut(e.subfolder.path, base) + " " + std::to_string(e.subfolder.status) + " " +
             e.subfolder.message;
  }
  return "?";
}

std::vector<std::string> Describe(const std::vector<LogEntry>& entries, const std::string& base) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(Describe(e, base));
  return out;
}

FolderCode Program(const std::string& path, std::vector<std::pair<std::uint8_t, std::string>> lines,
                   std::int16_t subfolderFiles, std::int16_t deleteSubfolders, std::int16_t ignoreUser,
                   std::int16_t ignoreSystem) {
  FolderCode code;
  code.path = path;
  code.subfolderFiles = subfolderFiles;
  code.deleteSubfolders = deleteSubfolders;
  code.ignoreUserProtection = ignoreUser;
  code.ignoreSystemProtection = ignoreSystem;
  for (auto& [opcode, argument] : lines) {
    // One push to each list per line keeps an opcode and its argument at the same index.
    code.opcodes.push_back(opcode);
    code.arguments.push_back(argument);
  }
  return code;
}

}  // namespace quill::testing
