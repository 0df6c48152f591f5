// The text of the production tickets: header variants, item lines, grouping into slots, bodies.
#include <gtest/gtest.h>

#include <algorithm>

#include "printing/production_ticket.h"

using namespace quorvel;
using namespace quorvel::printing;

namespace {

// Base header that the tests change field by field. The fixed time has one-digit day, month,
// minute and second, so missing zero padding would show, and the blank client name still yields a
// CLIENTE line.
CabecalhoProducao cabecalho() {
    CabecalhoProducao c;
    c.vendedor = "1";
    c.nomeVendedor = "MARIA APARECIDA";
    c.cliCod = "0";
    c.cliNome = " ";
    c.agora = DateTime{{2024, 3, 5}, {14, 7, 9}};
    return c;
}

// The group decides the slot and the sequence the printed number. The control number is fixed at
// 42, which is where "Nr. Pedido: 42" in the expected lines comes from.
ItemProducao item(std::int64_t seq, std::int64_t grupo, const char* desc, std::int64_t qtd = 1,
                  const char* notas = "") {
    ItemProducao it;
    it.sequencia = seq;
    it.ncontrole = 42;
    it.grupo = grupo;
    it.descricao = desc;
    it.vendedor = "1";
    it.nomeVendedor = "MARIA APARECIDA";
    it.textoServico = notas;
    it.quantidade = Fixed::fromInt(qtd);
    return it;
}

const std::string kTracos(40, '-');

TEST(TicketProducao, HeaderOfANormalSendToATable) {
    PedidoProducao p;
    p.mesa = 12;
    p.ncontrole = 42;
    auto c = cabecalho();
    c.cliEndereco = "RUA DAS FLORES";
    c.cliBairro = "CENTRO";
    c.cliCidade = "SÃO PAULO";
    c.cliUf = "SP";
    c.cliTelefone1 = "3456-7890";
    // The whole list is compared, so the order of the lines, the empty ones and the trailing
    // blanks all count. "CLIENTE: 0 -  " ends in two blanks: one from the separator, one from the
    // name.
    std::vector<std::string> want = {"</zera>",
                                     kTracos,
                                     "              PRODUCAO",
                                     kTracos,
                                     "<in><n><a>",
                                     "MESA: 12     1 - MARIA APARECIDA",
                                     "</a></in></n></linha_simples>",
                                     "PEDIDO: 42",
                                     "Data: 05/03/2024 Hora: 14:07:09",
                                     "",
                                     "CLIENTE: 0 -  ",
                                     "End.: RUA DAS FLORES - CENTRO",
                                     "      SÃO PAULO/SP",
                                     "Tel.: 3456-7890",
                                     "",
                                     kTracos,
                                     "#      Quant  Descricao            ",
                                     kTracos};
    EXPECT_EQ(cabecalhoProducao(p, c), want);
}

TEST(TicketProducao, HeaderVariants) {
    auto linhas = [](PedidoProducao p, CabecalhoProducao c) { return cabecalhoProducao(p, c); };
    // Matches a complete line, not a part of one, so spacing inside the line is checked too.
    auto tem = [](const std::vector<std::string>& l, const std::string& s) {
        return std::find(l.begin(), l.end(), s) != l.end();
    };
    PedidoProducao p;
    // Number 999 turns the MESA label into BALCAO.
    p.mesa = 999;
    auto c = cabecalho();
    auto l = linhas(p, c);
    EXPECT_TRUE(tem(l, "BALCAO: 999     MARIA APARECIDA"));  // no waiter code at the counter
    EXPECT_FALSE(tem(l, "PEDIDO: 0"));                       // no control number, no PEDIDO line
    EXPECT_FALSE(tem(l, "S E N H A:  0"));

    // From here p and c keep what earlier steps set, so each block tests its new fields on top of
    // the old ones.
    p.mesa = 30;
    p.comanda = true;
    p.cancelamento = true;
    p.ncontrole = 7;
    c.senha = 15;
    c.mesaAssociada = 4;
    l = linhas(p, c);
    // Stops the test here if the header is too short, since begin() + 4 below would otherwise run
    // past the end.
    ASSERT_GE(l.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(l.begin() + 1, l.begin() + 4),
              (std::vector<std::string>{" ", kTracos, "S E N H A:  15"}));
    EXPECT_TRUE(tem(l, "=====  C A N C E L A M E N T O  ========"));
    EXPECT_TRUE(tem(l, "COMANDA: 30     1 - MARIA APARECIDA"));
    EXPECT_TRUE(tem(l, "MESA DA COMANDA: 4"));
    EXPECT_TRUE(tem(l, "PEDIDO: 7"));

    p.tproduzidos = "SIM";  // produced lines have their own title, cancellation or not
    // comanda is still true with the same number 30, yet the line reads "Nr ENTREGA": delivery
    // takes precedence over the tab.
    p.entrega = true;
    p.segundavia = true;
    // Longer than the 40 characters that are kept of a name; the expected line has 40 of the 50.
    c.nomeVendedor = std::string(50, 'X');
    l = linhas(p, c);
    EXPECT_TRUE(tem(l, "         PEDIDOS PRODUZIDOS"));
    EXPECT_TRUE(tem(l, "Nr ENTREGA: 30     " + std::string(40, 'X')));
    EXPECT_FALSE(tem(l, "PEDIDO: 7"));  // a delivery has no PEDIDO line
    EXPECT_TRUE(tem(l, "2ª VIA  *VERIFIQUE SE JÁ FOI PRODUZIDO *"));
}

TEST(TicketProducao, ItemLineHasTwoDigitsOfTheSequenceAndTenColumnsOfQuantity) {
    EXPECT_EQ(linhaDoItem(1, Fixed::fromInt(2), "PICANHA"), "01     2,000  PICANHA");
    // Fixed holds four decimals, so raw 5000 is 0.5. Sequence 105 keeps its last two digits and
    // prints as "05".
    EXPECT_EQ(linhaDoItem(105, Fixed::fromRaw(5000), "SUCO"), "05     0,500  SUCO");
    // "99.999,000" fills the ten columns, which leaves no blank after "07"; 1.234,500 has nine
    // characters and so leaves one.
    EXPECT_EQ(linhaDoItem(7, Fixed::fromInt(99999), "X"), "0799.999,000  X");
    EXPECT_EQ(linhaDoItem(7, Fixed::fromDouble(1234.5), "X"), "07 1.234,500  X");
}

TEST(TicketProducao, LinesGoToTheSlotOfTheirGroupWithOrderNumbersOnAChangeOfGroup) {
    // Read in the order of the ticket query: printer path, group, sequence.
    std::vector<ItemProducao> itens = {item(1, 2, "PICANHA NA CHAPA", 2, " sem cebola "),
                                       item(3, 2, "FEIJOADA COMPLETA"), item(2, 5, "COCA-COLA")};
    // The first item opens group 2 and gets the order number; the second stays in group 2 and gets
    // none; the third moves to group 5 and gets it again. Notes are trimmed and closed by a dotted
    // line, which items without notes do not have.
    auto t = separaPorGrupo(itens, false, false);
    ASSERT_EQ(t.slots.size(), 2u);
    EXPECT_EQ(t.slots.at(2),
              (std::vector<std::string>{"Nr. Pedido: 42", "01     2,000  PICANHA NA CHAPA", "sem cebola",
                                        std::string(40, '.'), "03     1,000  FEIJOADA COMPLETA"}));
    EXPECT_EQ(t.slots.at(5), (std::vector<std::string>{"Nr. Pedido: 42", "02     1,000  COCA-COLA"}));
    EXPECT_TRUE(t.foraDaFaixa.empty());

    // Single ticket: all in slot 1, in the order read, no order numbers; the waiter line.
    t = separaPorGrupo(itens, true, true);
    ASSERT_EQ(t.slots.size(), 1u);
    // The waiter line comes last for each item, after the notes and their dotted line. COCA-COLA
    // stays at the end although its sequence is 2, because nothing is sorted here.
    EXPECT_EQ(t.slots.at(1),
              (std::vector<std::string>{"01     2,000  PICANHA NA CHAPA", "sem cebola", std::string(40, '.'),
                                        "Atendente: 1 - MARIA APARECIDA", "03     1,000  FEIJOADA COMPLETA",
                                        "Atendente: 1 - MARIA APARECIDA", "02     1,000  COCA-COLA",
                                        "Atendente: 1 - MARIA APARECIDA"}));
}

// Slots run from 0 to 300. Group 0 at the start is no change of group, so COUVERT has no order
// number. 301 and -4 have no slot and go to foraDaFaixa in the order read, each with its order
// number, so no item is lost.
TEST(TicketProducao, GrouplessLinesFirstHaveNoOrderNumberAndOutOfRangeGroupsAreKept) {
    std::vector<ItemProducao> itens = {item(1, 0, "COUVERT"), item(2, 301, "ESPECIAL"), item(3, -4, "BRINDE"),
                                       item(4, 300, "ULTIMO")};
    // Notes with a line break become separate ticket lines, with one dotted line after the last.
    itens[0].textoServico = "linha 1\r\nlinha 2";
    auto t = separaPorGrupo(itens, false, false);
    EXPECT_EQ(t.slots.at(0), (std::vector<std::string>{"01     1,000  COUVERT", "linha 1", "linha 2",
                                                       std::string(40, '.')}));
    EXPECT_EQ(t.slots.at(300), (std::vector<std::string>{"Nr. Pedido: 42", "04     1,000  ULTIMO"}));
    EXPECT_EQ(t.foraDaFaixa, (std::vector<std::string>{"Nr. Pedido: 42", "02     1,000  ESPECIAL",
                                                       "Nr. Pedido: 42", "03     1,000  BRINDE"}));
    EXPECT_TRUE(separaPorGrupo({}, false, false).empty());
}

TEST(TicketProducao, BodyAndWholeText) {
    std::optional<std::string> setor = "PRATOS";
    auto corpo = corpoDoTicket(setor, {"01     1,000  X"}, true);
    std::vector<std::string> want = {"Setor: PRATOS", " ", "01     1,000  X"};
    // Eight blank lines feed the paper past the last item; the closing "." is added when the last
    // argument is true.
    for (int i = 0; i < 8; ++i) want.push_back(" ");
    want.push_back(".");
    EXPECT_EQ(corpo, want);
    EXPECT_EQ(corpoDoTicket(std::nullopt, {"a"}, false).front(), "a");
    // One item line plus the eight blank ones: without a sector there is no title or spacer line,
    // and with false no final ".".
    EXPECT_EQ(corpoDoTicket(std::nullopt, {"a"}, false).size(), 9u);
    // Header and body are joined with CRLF after every line, the last included.
    EXPECT_EQ(textoDoTicket({"</zera>", "A"}, {"b"}), "</zera>\r\nA\r\nb\r\n");
}

}  // namespace
