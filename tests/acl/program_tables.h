#pragma once

#include <gtest/gtest.h>

#include "config/grants.h"

namespace zm::testing {

// The program's own resolved tables, built once for all tests.
inline const GrantTables& program_tables() {
  static const GrantTables tables = [] {
    Result<GrantTables> built = make_grant_tables();
    if (!built) ADD_FAILURE() << built.error().message;
    return built ? std::move(built).value() : GrantTables{};
  }();
  return tables;
}

}  // namespace zm::testing
