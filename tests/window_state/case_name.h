#pragma once

#include <ostream>

namespace zm::testing {

// Prints a table row by its name, so that test listings and failures show
// "NegativeHeight" rather than the row's bytes. Brought into each test's
// namespace with a using-declaration so that argument-dependent lookup finds
// it for the row types declared there.
template <class Case>
  requires requires(const Case& row) { row.name; }
void PrintTo(const Case& row, std::ostream* out) {
  *out << row.name;
}

}  // namespace zm::testing
