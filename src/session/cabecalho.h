#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace quorvel {

class Tgeral;

// Opening the header row (fecorca) of a table or tab: the customer defaults, the number check
// and the statements the opening screens share.

// Empty customer fields of the session get the header defaults: code "0", and a single blank
// for name, CPF, RG and phone. The session keeps these values afterwards.
void padroesCliente(Tgeral& g);

// The number a header insert is checked with: "0" in front of the trimmed text, read as a whole
// number (an empty text gives 0). ConvertError when the text is not a number.
std::int64_t numeroCabecalho(std::string_view numero);

// "insert into fecorca(<colunas>) values(...)" with every value a quoted text literal. The column
// list is written as given.
std::string insertCabecalho(std::string_view colunas, const std::vector<std::string>& valores);

// The header the table contents screen writes: table or tab, opened now by the waiter, with the
// session's customer, marked mesaaberta (and comanda for a tab).
struct CabecalhoMesa {
    std::string numero;
    DateTime agora;
    std::string cliente, nome, cpf, rg, fone, vendedor;
    bool comanda = false;
};
std::string insertFecorcaSql(const CabecalhoMesa& c);

}  // namespace quorvel
