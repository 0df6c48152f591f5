// The partial bill of the demo store as it is printed: table 7, opened 14/12/2026 at 12:00, with
// a sub-total of R$ 50,00, service 10, freight 5 and discount 2, printed at 12:45 for 4 people.
// What differs from one bill of it to another is who prints it and how its lines are written.
#pragma once
#include <string>
#include <vector>

namespace quorvel::test {

// `atendente` is the "Atendente: " line, `itens` the item lines between the column heading and
// the sub-total.
inline std::vector<std::string> contaEsperada(const std::string& atendente,
                                              const std::vector<std::string>& itens) {
    std::vector<std::string> conta = {
        "RESTAURANTE SABOR DA TERRA",
        "AV. BRIGADEIRO LUÍS ANTÔNIO N. 1250",
        "SÃO PAULO  Bairro: BELA VISTA",
        "CEP: 01318-002 - SP  Fone: (11) 3251-4000",
        "CNPJ: 11.444.777/0001-61 INSC: 110.042.490.114",
        "----------------------------------------",
        "Data: 14/12/2026 Hora: 12:00:00",
        "",
        "          CONFERENCIA DE MESA",
        "MESA: 7",
        atendente,
        "",
        "------------------------------------------",
        "#  Quant Descricao        Vr.Unit Vr.Total",
        "------------------------------------------",
    };
    conta.insert(conta.end(), itens.begin(), itens.end());
    for (const char* l : {
             "------------------------------------------",
             "                 Sub-Total:       R$ 50,00",
             "                   Servico:       R$ 10,00",
             "                   Frete..:        R$ 5,00",
             "                  Desconto:        R$ 2,00",
             "------------------------------------------",
             "               TOTAL GERAL:       R$ 60,00",
             "      TEMPO DE PERMANENCIA:   45 minuto(s)",
             "            Nr. de pessoas:              4",
             "                Por Pessoa:       R$ 15,00",
             "",
             "             SERVICO OPCIONAL",
             "",
             "",
             "",
             "SEU CPF: ___________________________",
             "",
             "",
             "NOME...: ___________________________",
             " ",
             " ",
             " ",
             " ",
             " ",
             " ",
         })
        conta.emplace_back(l);
    return conta;
}

}  // namespace quorvel::test
