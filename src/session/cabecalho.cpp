/*
 * Prepares the values and the insert text for a header row in fecorca. Customer defaults are
 * written back into the session, while the statement is built from a CabecalhoMesa by pairing a
 * fixed column list with its values and quoting each one. The SQL is only returned here, and
 * running it is left to the caller.
 */
#include "session/cabecalho.h"

#include "platform/format.h"
#include "session/model.h"
#include "session/routines.h"
#include "session/tgeral.h"

namespace quorvel {

// Only empty strings are replaced, so a repeated call changes nothing.
void padroesCliente(Tgeral& g) {
    if (g.codcliente.empty()) g.codcliente = "0";
    for (std::string* campo : {&g.nomecliente, &g.cpfcliente, &g.rgcliente, &g.fonecliente})
        if (campo->empty()) *campo = " ";
}

std::int64_t numeroCabecalho(std::string_view numero) {
    // The leading zero turns an empty text into "0" and leaves other values alone: " 12 " becomes
    // "012", read as 12.
    return toInteger("0" + trim(numero));
}

std::string insertCabecalho(std::string_view colunas, const std::vector<std::string>& valores) {
    std::string sql = "insert into fecorca(" + std::string(colunas) + ") values(";
    for (std::size_t i = 0; i < valores.size(); ++i) {
        if (i > 0) sql += ",";
        sql += quoted(valores[i]);
    }
    return sql + ")";
}

std::string insertFecorcaSql(const CabecalhoMesa& c) {
    // The values stand in the order of the column lists below; a column added to one must be added
    // at the same place in the other.
    std::vector<std::string> valores{c.numero,
                                     dataSql(c.agora.date),
                                     timeText(c.agora.time),
                                     c.cliente,
                                     c.nome,
                                     c.cpf,
                                     c.rg,
                                     c.fone,
                                     c.vendedor,
                                     model::kSim};
    if (!c.comanda)
        return insertCabecalho(
            "numero,data,hora,cliente,nome,cnpj_cpf,inscricao_rg,telefone1,vendedor,mesaaberta", valores);
    valores.push_back(model::kSim);
    return insertCabecalho(
        "numero,data,hora,cliente,nome,cnpj_cpf,inscricao_rg,telefone1,vendedor,mesaaberta,comanda", valores);
}

}  // namespace quorvel
