#pragma once
// The back-office data this system works in: the marks it writes and compares, the states of a
// table or tab number and the sequences it advances. The screens use these names, never the
// literals.
#include "platform/db/marks.h"

namespace quorvel::model {

// Yes/no marks of the back office.
using db::kNao;
using db::kSim;

// State of a table or tab number, read from its header row (fecorca): none (livre), open
// (ocupada), mesafecha "SIM" (fechamento), numeromesajunta set (junta), or open with nothing
// ordered for longer than the operator's limit (ociosa).
enum class EstadoMesa { livre, ocupada, fechamento, junta, ociosa };

// Sequences of the database.
inline constexpr const char* kGenOrcamento = "gen_orcamento_id";  // control numbers
inline constexpr const char* kGenSenha = "GEN_LOJAS_SENHA";       // the day's service numbers

}  // namespace quorvel::model
