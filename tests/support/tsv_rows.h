#pragma once
// The rows of quillsweep-log --tsv (or of a dry run's TSV), each split into
// its fields: kind is field 2, folder 3, path 4, status 5, message 6.
#include <sstream>
#include <string>
#include <vector>

namespace quill::testing {

inline std::vector<std::vector<std::string>> TsvRows(const std::string& tsv) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(tsv);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string>& f = rows.emplace_back();
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
  }
  return rows;
}

}  // namespace quill::testing
