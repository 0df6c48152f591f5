#pragma once

namespace quorvel::db {

// The yes/no marks the back office stores in its text columns (fecorca.comanda, mesafecha,
// orcamento.imprimiuproducao, ...). The data model (session/model.h) gives them their names there;
// the ticket code, below it, reads them from here.
inline constexpr const char* kSim = "SIM";
inline constexpr const char* kNao = "NAO";

}  // namespace quorvel::db
