#pragma once
// Table rows (structs with a `name`) print as their names in test output.
// Expand once in the anonymous namespace that defines the rows, so that
// GoogleTest finds the printer by argument-dependent lookup.
#include <ostream>

#define PRINT_TABLE_ROWS_BY_NAME()                         \
  template <typename Row>                                  \
    requires requires(const Row& row) { row.name; }        \
  void PrintTo(const Row& row, std::ostream* os) {         \
    *os << row.name;                                       \
  }
