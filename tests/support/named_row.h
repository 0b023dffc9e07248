#pragma once
// Rows of a parameterised table: each carries a name, which names its test
// (so ctest lists behaviours and a failure can be rerun by name) and is what
// a failure prints in place of the row's bytes.

#include <concepts>
#include <ostream>
#include <string>

namespace quilltest {

struct NamedRow {
  const char* name;
};

// Found by argument-dependent lookup through the base; more constrained than
// GoogleTest's own catch-all, so it wins for every row type.
template <typename Row>
  requires std::derived_from<Row, NamedRow>
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

// The name generator for INSTANTIATE_TEST_SUITE_P.
struct RowName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

}  // namespace quilltest
