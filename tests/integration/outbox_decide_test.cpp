// A ticket whose unit of work may or may not have committed (the program stopped between the
// outbox and the commit, or the commit's answer was lost) is decided by the rows it reports.
#include <gtest/gtest.h>

#include "fresh_db.h"
#include "orders/producao.h"

using namespace quorvel;
using printing::Decisao;
using printing::Testemunha;

namespace {

// Checks how orders::decide() turns the state of one order line into a verdict: print, discard or
// undecided. Rows are written straight into orcamento, a witness naming one of them is built, and
// the verdict is compared. The database is shared by the suite and is not reset between tests.
class OutboxDecide : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { db = std::make_unique<test::FreshDatabase>("outboxdecide"); }
    static void TearDownTestSuite() { db.reset(); }

    // The meaning of `outro` follows `tipo`: the control number for producao, the product code for
    // cancelamento. The table is fixed at 5, so rows must be inserted under numero 5 to be found.
    static Testemunha testemunha(Testemunha::Tipo tipo, std::int64_t sequencia, std::int64_t outro) {
        Testemunha w;
        w.tipo = tipo;
        w.path = db->path();
        w.host = db->params().host;
        w.mesa = 5;
        w.linhas = {{sequencia, outro}};
        return w;
    }

    static inline std::unique_ptr<test::FreshDatabase> db;
};

TEST_F(OutboxDecide, TheRowsTellWhetherTheUnitCommitted) {
    db->exec("delete from orcamento");
    db->exec(
        "insert into "
        "orcamento(numero,sequencia,codigo_produto,codigoprincipal,descricao,quantidade,ncontrole,"
        "imprimiuproducao) values(5,1,10,10,'PICANHA NA CHAPA',1,77,'SIM')");
    // Stamped with 78 but with imprimiuproducao left null, so a matching control number alone must
    // not count as committed.
    db->exec(
        "insert into "
        "orcamento(numero,sequencia,codigo_produto,codigoprincipal,descricao,quantidade,ncontrole) "
        "values(5,2,1,1,'COCA-COLA LATA',1,78)");
    using T = Testemunha::Tipo;
    // Sequence 3 is never inserted, and sequence 2 holds product 1, not 10; both mean the
    // cancelled line is gone, hence imprime.
    struct Caso {
        const char* nome;
        T tipo;
        std::int64_t sequencia, outro;
        Decisao esperada;
    } casos[] = {
        {"a claim that committed", T::producao, 1, 77, Decisao::imprime},
        {"a claim that rolled back (stamped, not marked)", T::producao, 2, 78, Decisao::descarta},
        {"a claim of another control number", T::producao, 1, 99, Decisao::descarta},
        {"a deletion that rolled back (the line is there)", T::cancelamento, 1, 10, Decisao::descarta},
        {"a deletion that committed (the line is gone)", T::cancelamento, 3, 10, Decisao::imprime},
        {"the same number holding another product", T::cancelamento, 2, 10, Decisao::imprime},
    };
    for (const auto& c : casos)
        EXPECT_EQ(orders::decide(testemunha(c.tipo, c.sequencia, c.outro), db->params()), c.esperada)
            << c.nome;
}

TEST_F(OutboxDecide, ADatabaseThatCannotBeReachedLeavesItUndecided) {
    Testemunha w = testemunha(Testemunha::Tipo::producao, 1, 77);
    // Only the witness's path is spoiled; the parameters passed beside it still belong to the
    // working database.
    w.path = db->path() + ".not-there";
    EXPECT_EQ(orders::decide(w, db->params()), Decisao::naoSabe);
}

}  // namespace
