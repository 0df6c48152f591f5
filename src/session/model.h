#pragma once
// The back-office data this system works in: marks and states of table and tab headers
// (fecorca) and of order lines (orcamento).

namespace quorvel::model {

// Yes/no marks of the back office.
inline constexpr const char* kSim = "SIM";
inline constexpr const char* kNao = "NAO";

// State of a table or tab number, read from its header row.
enum class EstadoMesa { livre, ocupada, fechando, junta, ociosa };

// Sequences of the database.
inline constexpr const char* kGenOrcamento = "gen_orcamento_id";  // control numbers
inline constexpr const char* kGenSenha = "GEN_LOJAS_SENHA";       // the day's service numbers

// The table number whose tickets read "BALCAO" (the counter).
inline constexpr int kMesaBalcao = 999;

}  // namespace quorvel::model
