#pragma once
#include <string_view>

namespace quorvel {

// The text of db/schema.sql as it was when the program was built: every table, column and
// sequence of the back office that Quorvel reads or writes.
std::string_view backOfficeSchema();

}  // namespace quorvel
