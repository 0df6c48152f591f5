#pragma once
#include <string_view>

#include "platform/format.h"

namespace quorvel::db {

// The yes/no marks the back office stores in its text columns (fecorca.comanda, mesafecha,
// orcamento.imprimiuproducao, ...). The data model (orders/model.h) gives them their names there;
// the ticket code, below it, reads them from here.
inline constexpr const char* kSim = "SIM";
inline constexpr const char* kNao = "NAO";

// The three ways the back office's operator flags ("TRUE"/"true" texts) are compared, each flag
// by its own. Anything else, null included, is off.
// Upper-case match: "true", "True" and "TRUE" are on.
inline bool flagOn(std::string_view v) {
    return upper(v) == "TRUE";
}
// Trimmed upper-case match: " true " is on too.
inline bool flagOnTrimmed(std::string_view v) {
    return upper(trim(v)) == "TRUE";
}
// Exact match: only "true" in lower case.
inline bool flagExact(std::string_view v) {
    return v == "true";
}

}  // namespace quorvel::db
