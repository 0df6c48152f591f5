// The partial bill's text: layout, columns and cuts, totals, time of stay, people and share.
#include <gtest/gtest.h>

#include <algorithm>

#include "conta_esperada.h"
#include "orders/conta.h"
#include "platform/error.h"
#include "platform/format.h"
#include "printing/bill.h"

using namespace quorvel;
using namespace quorvel::printing;

namespace {

// The comma is the decimal separator, so "12,5" is twelve and a half. The text must be one that
// parses, since the result is dereferenced at once.
Fixed money(const char* text) {
    return *Fixed::parse(text, ',');
}

// The bill the tests start from: 2 x 12,50 and 1 x 25,00 make a sub-total of 50,00, and the table
// opened at 12:00:00. Expected amounts and stays below rest on these values, so a change here
// moves them.
ContaParcial demoBill() {
    ContaParcial c;
    c.loja = LojaDaConta{"RESTAURANTE SABOR DA TERRA",
                         "AV. BRIGADEIRO LUÍS ANTÔNIO",
                         "1250",
                         "BELA VISTA",
                         "SÃO PAULO",
                         "SP",
                         "01318-002",
                         "(11) 3251-4000",
                         "11.444.777/0001-61",
                         "110.042.490.114"};
    c.data = "14/12/2026";
    c.hora = "12:00:00";
    c.mesa = "7";
    c.vendedorCodigo = "1";
    c.vendedorNome = "MARIA APARECIDA";
    c.itens = {
        {1, money("2"), "REFRIGERANTE LATA 350ML", money("12,5"), money("25")},
        {2, money("1"), "FILE", money("25"), money("25")},
    };
    return c;
}

// The index of the first line that starts with `start`; -1 when none does.
int find(const std::vector<std::string>& lines, const std::string& start) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i);
    return -1;
}

// The prefix includes the label's leading blanks, so a match also checks where the label stands.
// An absent line gives an empty string.
std::string lineOf(const std::vector<std::string>& lines, const std::string& start) {
    int i = find(lines, start);
    return i < 0 ? std::string() : lines[static_cast<std::size_t>(i)];
}

}  // namespace

TEST(Bill, WholeBillWithServiceFreightAndDiscount) {
    ContaParcial c = demoBill();
    c.acrescimo = money("10");
    c.frete = money("5");
    c.desconto = money("2");
    // Only the attendant and the item lines are given here; the helper supplies the rest. The
    // first description is cut after 15 characters, "REFRIGERANTE LA", and goes on below under its
    // own column.
    const std::vector<std::string> want = test::contaEsperada(
        "Atendente: 1 - MARIA APARECIDA", {
                                              "01 2,000 REFRIGERANTE LA    12,50    25,00",
                                              "         TA 350ML       ",
                                              "02 1,000 FILE               25,00    25,00",
                                          });
    // At 12:45 a table opened at 12:00:00 has stayed 45 minutes, so this bill has a line for the
    // stay as well.
    EXPECT_EQ(linhasDaContaParcial(c, 4, TimeOfDay{12, 45, 0}), want);
}

TEST(Bill, WithoutExtrasOnlyTheSubTotalStandsBetweenTheDashedLines) {
    auto lines = linhasDaContaParcial(demoBill(), 2, TimeOfDay{12, 0, 0});
    int sub = find(lines, "                 Sub-Total:");
    // Asserted, not just expected, because the lines before and after are indexed from it.
    ASSERT_GT(sub, 0);
    const std::string dashes(42, '-');
    EXPECT_EQ(lines[static_cast<std::size_t>(sub - 1)], dashes);
    EXPECT_EQ(lines[static_cast<std::size_t>(sub + 1)], dashes);
    EXPECT_EQ(lineOf(lines, "               TOTAL GERAL:"), "               TOTAL GERAL:       R$ 50,00");
    EXPECT_EQ(lineOf(lines, "                Por Pessoa:"), "                Por Pessoa:       R$ 25,00");
    // Amounts of zero or below print no line of their own.
    ContaParcial c = demoBill();
    c.desconto = money("-1");
    EXPECT_EQ(find(linhasDaContaParcial(c, 1, TimeOfDay{12, 0, 0}), "                  Desconto:"), -1);
}

// An item line is 42 characters: 2 for the number, 6 for the quantity, a blank, 15 of description,
// a blank, 8 for the price and 9 for the total. Price and total have no blank between them, so two
// full columns touch, as in "3.456,7870.370,34". A value too wide loses characters on its left.
TEST(Bill, ItemColumnsAndTheirCuts) {
    struct Case {
        ItemDaConta item;
        std::vector<std::string> want;
    } cases[] = {
        // 1.000,000 keeps its last six characters; the line number its last two.
        {{123, money("1000"), "AGUA", money("1,5"), money("1500")},
         {"2300,000 AGUA                1,50 1.500,00"}},
        {{5, money("0,5"), "PIZZA", money("1234,56"), money("617,28")},
         {"05 0,500 PIZZA           1.234,56   617,28"}},
        // Wider than their columns: the price keeps 8 characters, the total 9.
        {{9, money("3"), "X", money("123456,78"), money("370370,34")},
         {"09 3,000 X               3.456,7870.370,34"}},
        // 40 characters: 1 to 15 on the line, 16 to 30 below, the rest never printed.
        {{10, money("1"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd", money("1"), money("1")},
         {"10 1,000 ABCDEFGHIJKLMNO     1,00     1,00", "         PQRSTUVWXYZ0123"}},
        // Exactly 15 characters: no second line. Accented letters count as one character.
        {{11, money("1"), "PÃO DE QUEIJO Ç", money("1"), money("1")},
         {"11 1,000 PÃO DE QUEIJO Ç     1,00     1,00"}},
        {{12, money("1"), "PÃO DE QUEIJO ÇÇX", money("1"), money("1")},
         {"12 1,000 PÃO DE QUEIJO Ç     1,00     1,00", "         ÇX             "}},
    };
    for (const auto& c : cases) {
        ContaParcial bill = demoBill();
        bill.itens = {c.item};
        auto lines = linhasDaContaParcial(bill, 1, TimeOfDay{12, 0, 0});
        // Item lines begin two lines below the column heading.
        int first = find(lines, "#  Quant") + 2;
        std::vector<std::string> got(lines.begin() + first,
                                     lines.begin() + first + static_cast<long>(c.want.size()));
        EXPECT_EQ(got, c.want) << c.item.descricao;
        // Counts characters, not bytes, as accented letters take more than one byte. Only the
        // first line fills the width; a continuation ends with the description, at 24.
        EXPECT_EQ(charCount(got[0]), 42u) << c.item.descricao;
        // The dashed line must follow at once, which shows that no further line of the description
        // was printed.
        EXPECT_EQ(lines[static_cast<std::size_t>(first) + c.want.size()], std::string(42, '-'))
            << c.item.descricao;
    }
}

// After the 27 characters of the label come a blank and the last 14 characters of the amount. "R$
// 1.234.567,89" has 15 and loses its R; "R$ 12.345.678,90" has 16 and loses the whole sign.
TEST(Bill, TotalsAreFortyTwoColumnsAndCutOnTheLeft) {
    ContaParcial c = demoBill();
    c.itens = {{1, money("1"), "CHAMPAGNE", money("12345678,9"), money("12345678,9")}};
    c.acrescimo = money("1234567,89");
    c.frete = money("0,01");
    c.desconto = money("999999,99");
    auto lines = linhasDaContaParcial(c, 3, TimeOfDay{13, 0, 0});
    EXPECT_EQ(lineOf(lines, "                 Sub-Total:"), "                 Sub-Total:  12.345.678,90");
    EXPECT_EQ(lineOf(lines, "                   Servico:"), "                   Servico: $ 1.234.567,89");
    EXPECT_EQ(lineOf(lines, "                   Frete..:"), "                   Frete..:        R$ 0,01");
    // This is the sub-total plus the service charge, 12.345.678,90 + 1.234.567,89; the freight and
    // the reduction have lines of their own but are not in this sum.
    EXPECT_EQ(lineOf(lines, "               TOTAL GERAL:"), "               TOTAL GERAL:  13.580.246,79");
    // 13.580.246,79 / 3 = 4.526.748,93
    EXPECT_EQ(lineOf(lines, "                Por Pessoa:"), "                Por Pessoa: $ 4.526.748,93");
    // Walks from the heading to the line before the share, whose full text is compared above. The
    // short description matters: one over 15 characters would add a continuation line narrower
    // than 42.
    for (int i = find(lines, "#  Quant");
         lines[static_cast<std::size_t>(i)].rfind("                Por Pessoa:", 0) != 0; ++i)
        EXPECT_EQ(charCount(lines[static_cast<std::size_t>(i)]), 42u) << lines[static_cast<std::size_t>(i)];
}

// Halves go up: 0,05 for two is 0,025 and prints 0,03. The last case catches rounding in steps:
// 0,0149 taken first to 0,015 would end as 0,02, while a single rounding gives 0,01.
TEST(Bill, SharePerPersonIsRoundedOnceToTheCent) {
    struct Case {
        const char* total;
        int pessoas;
        const char* want;
    } cases[] = {{"10", 3, "R$ 3,33"}, {"0,05", 2, "R$ 0,03"}, {"100", 7, "R$ 14,29"},
                 {"0", 5, "R$ 0,00"},  {"60", 100, "R$ 0,60"}, {"0,0149", 1, "R$ 0,01"}};
    for (const auto& c : cases) {
        ContaParcial bill = demoBill();
        bill.itens = {{1, money("1"), "X", money(c.total), money(c.total)}};
        auto line =
            lineOf(linhasDaContaParcial(bill, c.pessoas, TimeOfDay{12, 0, 0}), "                Por Pessoa:");
        // The label takes 27 characters and a blank follows, so the amount's column begins at 28;
        // trim removes its padding.
        EXPECT_EQ(trim(line.substr(28)), c.want) << c.total << " / " << c.pessoas;
    }
}

// The stay is counted in whole minutes: from 12:00:30 to 12:45:10 are 44 minutes and 40 seconds,
// printed as 44. An hour now that is earlier than the opening means midnight has passed, so 23:30
// to 0:15 gives 45. A stay of zero minutes or a blank opening hour prints no line.
TEST(Bill, TimeOfStay) {
    struct Case {
        const char* hora;
        TimeOfDay agora;
        const char* want;  // the column after the label; empty: no line
    } cases[] = {
        {"12:00:00", {12, 45, 0}, "  45 minuto(s)"},
        {"12:00:00", {12, 0, 59, 999}, ""},  // within the current minute
        {"12:00:00", {12, 0, 0}, ""},
        {"12:00:30", {12, 45, 10}, "  44 minuto(s)"},  // whole minutes only
        {"08:00:00", {23, 59, 0}, " 959 minuto(s)"},
        {"23:30:00", {0, 15, 0}, "  45 minuto(s)"},  // opened before midnight
        {"  ", {12, 0, 0}, ""},
        {"", {12, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        ContaParcial bill = demoBill();
        bill.hora = c.hora;
        auto lines = linhasDaContaParcial(bill, 1, c.agora);
        std::string line = lineOf(lines, "      TEMPO DE PERMANENCIA: ");
        EXPECT_EQ(line.empty() ? "" : line.substr(28), c.want) << c.hora;
        if (!line.empty()) {
            EXPECT_EQ(line.size(), 42u);
            // The line stands between TOTAL GERAL and the people.
            EXPECT_EQ(find(lines, "      TEMPO") + 1, find(lines, "            Nr. de pessoas:"));
        }
    }
    // A blank hour only drops the line, but one that is not a time makes the whole bill throw.
    ContaParcial bill = demoBill();
    bill.hora = "meio-dia";
    EXPECT_THROW(linhasDaContaParcial(bill, 1, TimeOfDay{12, 0, 0}), ConvertError);
}

// Accepts whole numbers from 1 to 100; blanks around them, a plus sign and leading zeros do no
// harm.
TEST(Bill, NumberOfPeople) {
    for (auto [typed, want] : std::vector<std::pair<const char*, int>>{
             {"1", 1}, {"100", 100}, {"4", 4}, {" 5 ", 5}, {"+7", 7}, {"007", 7}}) {
        EXPECT_EQ(pessoasDaConta(typed), want) << typed;
    }
    // The long numbers guard against overflow: 4294967297 is 2^32 + 1 and would pass as 1 if it
    // were cut to 32 bits before the range check.
    for (const char* typed : {"0", "101", "-1", "abc", "", "   ", "-", "+", "5a", "1,5", "1.5", "2 3",
                              "99999999999999999999999", "9223372036854775807", "4294967297"}) {
        EXPECT_FALSE(pessoasDaConta(typed)) << typed;
    }
    auto lines = linhasDaContaParcial(demoBill(), 100, TimeOfDay{12, 0, 0});
    EXPECT_EQ(lineOf(lines, "            Nr. de pessoas:"), "            Nr. de pessoas:            100");
    // The bill checks the count itself, as the share per person divides by it; callers must pass
    // at least one.
    EXPECT_THROW(linhasDaContaParcial(demoBill(), 0, TimeOfDay{12, 0, 0}), std::invalid_argument);
}

// With no items the closing dashed line moves up to where the first item would stand, and the
// totals are still printed, as zeros.
TEST(Bill, TableWithoutLines) {
    ContaParcial c = demoBill();
    c.itens.clear();
    auto lines = linhasDaContaParcial(c, 2, TimeOfDay{12, 0, 0});
    int header = find(lines, "#  Quant");
    EXPECT_EQ(lines[static_cast<std::size_t>(header) + 2], std::string(42, '-'));
    EXPECT_EQ(lines[static_cast<std::size_t>(header) + 3], "                 Sub-Total:        R$ 0,00");
    EXPECT_EQ(lineOf(lines, "                Por Pessoa:"), "                Por Pessoa:        R$ 0,00");
}

// A bill of chosen lines takes the table's service charge in proportion to what they cost, to
// the cent; freight and price reduction stay with the table's bill.
TEST(BillOfChosenLines, ServiceChargeInProportion) {
    struct Case {
        const char* name;
        const char* acrescimo;
        std::vector<std::int64_t> escolhidas;
        const char* servico;  // of the chosen lines
    };
    // The table has three lines of 10,00, so a service charge of 10,00 is shared over 30,00: one
    // line carries 10 x 10 / 30 = 3,33 and two carry 10 x 20 / 30 = 6,67.
    const Case cases[] = {
        {"one of three equal lines", "10,00", {1}, "3,33"},
        {"two of three, the half cent rounded up", "10,00", {1, 2}, "6,67"},
        {"all of them", "10,00", {1, 2, 3}, "10,00"},
        {"no service charge", "0", {2}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContaParcial mesa;
        mesa.acrescimo = money(c.acrescimo);
        // Freight and reduction are set so that the zeros expected below show they were left out,
        // not merely absent from the table.
        mesa.frete = money("5,00");
        mesa.desconto = money("2,00");
        for (std::int64_t s = 1; s <= 3; ++s)
            mesa.itens.push_back({s, money("1"), "CAFE", money("10"), money("10")});
        const ContaParcial parte = orders::contaDosItens(mesa, c.escolhidas);
        EXPECT_EQ(parte.acrescimo, money(c.servico));
        EXPECT_EQ(parte.frete, Fixed{});
        EXPECT_EQ(parte.desconto, Fixed{});
        // Counts the lines of the whole table, not the chosen ones.
        EXPECT_EQ(parte.itensDaMesa, 3u);
        ASSERT_EQ(parte.itens.size(), c.escolhidas.size());
        // Chosen lines keep the numbers they have on the table's bill and are not numbered again
        // from 1.
        for (std::size_t i = 0; i < parte.itens.size(); ++i)
            EXPECT_EQ(parte.itens[i].sequencia, c.escolhidas[i]);
    }
    // A table whose lines cost nothing carries no share of a service charge.
    ContaParcial gratis;
    // The lines add up to zero, which would be the divisor of the proportion; the share must come
    // out as zero even though the table has a service charge.
    gratis.acrescimo = money("10,00");
    gratis.itens.push_back({1, money("1"), "CORTESIA", Fixed{}, Fixed{}});
    EXPECT_EQ(orders::contaDosItens(gratis, {1}).acrescimo, Fixed{});
}
