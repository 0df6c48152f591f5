/*
 * Turns the data of a table's open account into the text lines of its partial bill. The caller
 * first checks the typed head count with pessoasDaConta, then passes it with the account to
 * linhasDaContaParcial, which returns the lines from top to bottom and keeps no state between
 * calls. Columns are built by padding with blanks and keeping a fixed number of characters, so
 * every amount ends at the same column. The subtotal is added up while the item rows are written,
 * so the totals must come after them.
 */
#include "printing/bill.h"

#include <stdexcept>

#include "platform/error.h"
#include "platform/format.h"

namespace quorvel::printing {

namespace {

constexpr long kMsPorDia = 24L * 60 * 60 * 1000;

std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

// The amount column of the totals: "R$ " and the amount, right-aligned in 14 characters.
std::string colunaValor(Fixed v) {
    // The cut takes from the left: an amount over 11 characters first loses part of its "R$ ",
    // then its own leading digits.
    return rightChars(blanks(10) + "R$ " + formatBr(v, 2), 14);
}

std::string colunaTexto(const std::string& s) {
    return rightChars(blanks(14) + s, 14);
}

// total / pessoas rounded once, to the cent, halves away from zero.
Fixed porPessoa(Fixed total, int pessoas) {
    // For 100.00 among 3: raw 1000000, divisor 300, (1000000 + 150) / 300 = 3333 cents, which is
    // 33.33. The sign is set aside because integer division truncates toward zero. Three shares
    // give 99.99, so shares need not add up to the total.
    std::int64_t divisor = static_cast<std::int64_t>(pessoas) * 100;  // ten-thousandths to cents
    std::int64_t raw = total.raw();
    std::int64_t abs = raw < 0 ? -raw : raw;
    std::int64_t centavos = (abs + divisor / 2) / divisor;
    return Fixed::fromRaw((raw < 0 ? -centavos : centavos) * 100);
}

std::string linhaDoItem(const ItemDaConta& item) {
    // The widths 2 + 6 + 1 + 15 + 1 + 8 + 9 make the 42 columns of the dashed lines. A sequence of
    // 7 prints as 07, and 123 as 23.
    return rightChars("00" + std::to_string(item.sequencia), 2) +
           rightChars(blanks(7) + formatBr(item.quantidade, 3), 6) + " " +
           padRight(leftChars(item.descricao, 15), 15) + " " +
           rightChars(blanks(9) + formatBr(item.precoVenda, 2), 8) +
           rightChars(blanks(9) + formatBr(item.totalItem, 2), 9);
}

}  // namespace

std::optional<int> pessoasDaConta(std::string_view digitado) {
    auto n = parseInteger(digitado);
    // The range is tested before the cast, so narrowing to int cannot change the value.
    if (!n || *n < 1 || *n > 100) return std::nullopt;
    return static_cast<int>(*n);
}

long minutosDePermanencia(const TimeOfDay& desde, const TimeOfDay& agora) {
    // From 23:50 to 00:10 the difference is -85200000 ms; adding a day gives 1200000 ms, or 20
    // minutes. Full days are lost, since only times of day are known.
    long ms = agora.msSinceMidnight() - desde.msSinceMidnight();
    if (ms < 0) ms += kMsPorDia;
    return ms / 60000;
}

std::vector<std::string> linhasDaContaParcial(const ContaParcial& c, int pessoas, const TimeOfDay& agora) {
    if (pessoas < 1) throw std::invalid_argument("the bill needs at least one person");
    const std::string tracos40(40, '-'), tracos42(42, '-');
    std::vector<std::string> l;
    const LojaDaConta& loja = c.loja;
    l.push_back(loja.nome);
    l.push_back(loja.endereco + " N. " + loja.numero);
    l.push_back(loja.cidade + "  Bairro: " + loja.bairro);
    l.push_back("CEP: " + loja.cep + " - " + loja.uf + "  Fone: " + loja.fone);
    l.push_back("CNPJ: " + loja.cnpj + " INSC: " + loja.inscricao);
    l.push_back(tracos40);
    l.push_back("Data: " + c.data + " Hora: " + c.hora);
    l.push_back("");
    l.push_back("          CONFERENCIA DE MESA");
    l.push_back("MESA: " + c.mesa);
    // The cashier tells a bill of some lines from the table's at a glance.
    if (c.itensDaMesa > 0)
        l.push_back("ITENS ESCOLHIDOS: " + std::to_string(c.itens.size()) + " DE " +
                    std::to_string(c.itensDaMesa));
    l.push_back("Atendente: " + c.vendedorCodigo + " - " + c.vendedorNome);
    l.push_back("");
    l.push_back(tracos42);
    l.push_back("#  Quant Descricao        Vr.Unit Vr.Total");
    l.push_back(tracos42);

    Fixed subtotal;
    for (const ItemDaConta& item : c.itens) {
        subtotal += item.totalItem;
        l.push_back(linhaDoItem(item));
        // The rest of a long description, characters 16 to 30, goes on a second row, indented by 9
        // to stand under the first part.
        if (charCount(item.descricao) > 15)
            l.push_back(blanks(9) + padRight(midChars(item.descricao, 16, 15), 15));
    }

    // Freight and discount are shown but do not enter the total: the back office settles them.
    const Fixed total = subtotal + c.acrescimo;
    l.push_back(tracos42);
    l.push_back("                 Sub-Total: " + colunaValor(subtotal));
    if (c.acrescimo > Fixed{}) l.push_back("                   Servico: " + colunaValor(c.acrescimo));
    if (c.frete > Fixed{}) l.push_back("                   Frete..: " + colunaValor(c.frete));
    if (c.desconto > Fixed{}) l.push_back("                  Desconto: " + colunaValor(c.desconto));
    l.push_back(tracos42);
    l.push_back("               TOTAL GERAL: " + colunaValor(total));

    if (!trim(c.hora).empty()) {
        TimeOfDay aberta;
        if (!parseTime(c.hora, aberta)) throw ConvertError("'" + c.hora + "' is not a valid time");
        // A stay of under one minute prints no row.
        if (long minutos = minutosDePermanencia(aberta, agora); minutos != 0)
            l.push_back("      TEMPO DE PERMANENCIA: " + colunaTexto(std::to_string(minutos) + " minuto(s)"));
    }
    l.push_back("            Nr. de pessoas: " + colunaTexto(std::to_string(pessoas)));
    l.push_back("                Por Pessoa: " + colunaTexto("R$ " + formatBr(porPessoa(total, pessoas), 2)));

    l.push_back("");
    l.push_back("             SERVICO OPCIONAL");
    l.insert(l.end(), 3, "");
    l.push_back("SEU CPF: ___________________________");
    l.insert(l.end(), 2, "");
    l.push_back("NOME...: ___________________________");
    l.insert(l.end(), 6, " ");
    return l;
}

}  // namespace quorvel::printing
