// The order services called as the screens call them, without a browser: what each answers for
// the states a table can be in, and what it leaves in the database.
#include <gtest/gtest.h>

#include "fresh_db.h"
#include "orders/abertura.h"
#include "orders/cabecalho_travado.h"
#include "orders/linhas.h"
#include "orders/mesas.h"
#include "platform/fixed.h"

using namespace quorvel;

namespace {

// The services take the current time as an argument, so a constant gives each run the same moment.
const DateTime kAgora{{2026, 12, 14}, {20, 30, 0, 0}};

// One database serves the whole suite, and SetUp empties just the two order tables. Whatever else
// a test changes, such as a trigger or an exception, stays for the tests after it unless that test
// removes it.
class Orders : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { db = std::make_unique<test::FreshDatabase>("orders", false); }
    static void TearDownTestSuite() { db.reset(); }
    void SetUp() override {
        db->exec("delete from orcamento");
        db->exec("delete from fecorca");
    }
    // An empty comanda is stored as null, which makes the header a table's; 'SIM' makes it a
    // tab's. A juntaEm of 0 means not joined. The subtotal starts at 0.
    static void cabecalho(int numero, const std::string& comanda = "", int juntaEm = 0) {
        db->exec("insert into fecorca(numero,mesaaberta,comanda,numeromesajunta,subtotal) values(" +
                 std::to_string(numero) + ",'SIM'," + (comanda.empty() ? "null" : "'" + comanda + "'") + "," +
                 std::to_string(juntaEm) + ",0)");
    }
    // The total is pasted into the SQL as it stands, so it must be a numeric literal. The header's
    // subtotal is left alone.
    static void linha(int numero, int sequencia, int codigo, const std::string& total) {
        db->exec("insert into orcamento(numero,sequencia,codigo_produto,totalitem) values(" +
                 std::to_string(numero) + "," + std::to_string(sequencia) + "," + std::to_string(codigo) +
                 "," + total + ")");
    }
    static std::string q(const std::string& sql) { return db->scalar(sql); }
    static std::unique_ptr<test::FreshDatabase> db;
};
std::unique_ptr<test::FreshDatabase> Orders::db;

TEST_F(Orders, MovingALineAnswersWhatBecameOfIt) {
    using orders::Transferencia;
    struct Caso {
        const char* nome;
        int destino;
        Transferencia como;
        const char* ondeFica;  // the number the line is under afterwards
    };
    const Caso casos[] = {
        {"to an open table: the next number there", 5, Transferencia::movida, "5"},
        {"to a table without a header", 6, Transferencia::naoAberta, "2"},
        {"to a table joined into another", 7, Transferencia::juntada, "2"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // All cases run inside one test, so the fixture's SetUp is called by hand. Without it the
        // second case would meet the headers and lines of the first.
        SetUp();
        cabecalho(2);
        cabecalho(5);
        cabecalho(9);
        cabecalho(7, "", 9);
        linha(2, 1, 10, "3");
        linha(2, 2, 11, "4");
        linha(5, 1, 12, "5");
        // The braces identify the line by the table, sequence and product that linha gave it
        // above.
        const auto r = orders::moveLinha(db->conn(), {2, 2, 11}, c.destino, kAgora);
        EXPECT_EQ(r.como, c.como);
        EXPECT_EQ(q("select numero from orcamento where codigo_produto=11"), c.ondeFica);
        if (c.como == Transferencia::movida) {
            EXPECT_EQ(r.sequencia, 2);
            EXPECT_EQ(q("select sequencia from orcamento where codigo_produto=11"), "2");
            // Both headers began with subtotal 0 although they had lines, so 3 and 9 show that the
            // move sums the lines afresh: 3 stays at table 2, and 5 + 4 = 9 at table 5. Adjusting
            // the old subtotals by 4 would give -4 and 4.
            EXPECT_EQ(q("select cast(subtotal as integer) from fecorca where numero=2"), "3");
            EXPECT_EQ(q("select cast(subtotal as integer) from fecorca where numero=5"), "9");
        }
        if (c.como == Transferencia::juntada) {
            EXPECT_EQ(r.juntaEm, 9);
        }
    }
    // The line a colleague moved meanwhile, and a table that became a tab.
    SetUp();
    cabecalho(2);
    cabecalho(5);
    // Both headers are open but no line was inserted, so the answer is about the line.
    EXPECT_EQ(orders::moveLinha(db->conn(), {2, 1, 10}, 5, kAgora).como, Transferencia::naoEncontrada);
    db->exec("update fecorca set comanda='SIM' where numero=2");
    // The line is still missing, yet this call throws: the kind of the source header is judged
    // before the line is looked for.
    EXPECT_THROW(orders::moveLinha(db->conn(), {2, 1, 10}, 5, kAgora), MesaMudou);
}

TEST_F(Orders, OpeningATableJudgesTheHeaderItFinds) {
    const orders::CabecalhoMesa mesa{"3", kAgora, "0", " ", " ", " ", " ", "1", false};
    EXPECT_TRUE(orders::abreMesa(db->conn(), 3, mesa));
    EXPECT_FALSE(orders::abreMesa(db->conn(), 3, mesa));  // open already: left as it is
    EXPECT_EQ(q("select count(*) from fecorca where numero=3"), "1");
    cabecalho(4, "SIM");
    orders::CabecalhoMesa outra = mesa;
    // The number is given twice, as text in the header and as the argument, so both change
    // together.
    outra.numero = "4";
    EXPECT_THROW(orders::abreMesa(db->conn(), 4, outra), NumeroDeOutroTipo);
    cabecalho(8, "", 3);
    outra.numero = "8";
    EXPECT_THROW(orders::abreMesa(db->conn(), 8, outra), MesaMudou);

    // A tab on the number of a table is refused; a tab tied to a table that is joined, too.
    orders::CabecalhoComanda comanda{};
    comanda.numero = 3;
    comanda.agora = kAgora;
    comanda.cliente = "0";
    comanda.vendedor = "1";
    EXPECT_EQ(orders::abreComanda(db->conn(), comanda).como, orders::AberturaComanda::eMesa);
    comanda.numero = 101;
    // Table 8 was joined into 3 above, which is where the juntaEm of 3 comes from.
    comanda.mesaassociada = 8;
    const auto r = orders::abreComanda(db->conn(), comanda);
    EXPECT_EQ(r.como, orders::AberturaComanda::mesaAssociadaJunta);
    EXPECT_EQ(r.juntaEm, 3);
    comanda.mesaassociada = 3;
    EXPECT_EQ(orders::abreComanda(db->conn(), comanda).como, orders::AberturaComanda::aberta);
    EXPECT_EQ(q("select mesaassociada from fecorca where numero=101"), "3");
}

TEST_F(Orders, AddingALineTakesTheNextNumberOnlyUnderAHeaderOfItsKind) {
    orders::NovaLinha l;
    l.numero = 2;
    l.produto.codigo = 10;
    l.produto.descricao = "AGUA";
    l.quantidade = Fixed::fromInt(2);
    l.produto.preco = Fixed::fromInt(3);
    l.total = Fixed::fromInt(6);
    l.agora = kAgora;
    EXPECT_THROW(orders::adicionaLinha(db->conn(), l), MesaMudou);  // no header
    cabecalho(2);
    linha(2, 4, 11, "1");
    // The next number follows the highest one, 4 + 1 = 5, not the count of lines, which would give
    // 2.
    EXPECT_EQ(orders::adicionaLinha(db->conn(), l), 5);
    EXPECT_EQ(orders::adicionaLinha(db->conn(), l), 6);
    l.comanda = true;  // the number is a table's, not a tab's
    EXPECT_THROW(orders::adicionaLinha(db->conn(), l), MesaMudou);
    // The seeded line plus the two accepted ones make 3, so neither refused call left a line
    // behind.
    EXPECT_EQ(q("select count(*) from orcamento where numero=2"), "3");
}

TEST_F(Orders, AFailedTableOperationIsAnErrorAnyCallerCatches) {
    // The database refuses to join table 7 into 3: the join rolls back whole, and what it throws
    // is a std::exception naming the step and the cause, with the cause's class.
    cabecalho(3);
    cabecalho(7);
    linha(7, 1, 10, "5");
    db->exec("create exception e_orders 'falha de teste'");
    // The condition matches just the update that marks a header as joined into 3, so other updates
    // of fecorca still pass.
    db->exec(
        "create trigger t_orders for fecorca before update as begin if (new.numeromesajunta = 3) then "
        "exception e_orders; end");
    int sequencia = 0;
    try {
        orders::juntamesa(db->conn(), 3, 7, kAgora, sequencia);
        // This records the failure without leaving the test, as the EXPECT checks below do, so the
        // drops after the catch still run.
        ADD_FAILURE() << "the join went through";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Erro ao atualizar fecorca ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("falha de teste"), std::string::npos) << e.what();
        EXPECT_STREQ(errorClassName(e), "EDatabaseError");
    }
    // The trigger goes first because it uses the exception, and Firebird refuses to drop an
    // exception that is in use.
    db->exec("drop trigger t_orders");
    db->exec("drop exception e_orders");
    EXPECT_EQ(q("select numero from orcamento where codigo_produto=10"), "7");
    EXPECT_EQ(q("select coalesce(numeromesajunta,0) from fecorca where numero=7"), "0");
}

}  // namespace
