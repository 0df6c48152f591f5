// The tables' shared view: it answers what the screens' own statements answer for every table,
// tab and counter, also after another connection wrote; it serves the maps from memory within its
// interval and is read again at once after a write through the server; a failed read shows the
// map's error report and is tried again.
#include <gtest/gtest.h>

#include <thread>

#include "mapa_antigo.h"
#include "mesa_fixture.h"
#include "orders/vista_mesas.h"

using namespace quorvel;
using test::TestBrowser;

namespace {

const char* kLivre = R"(<span style="color: #339966;"><i class="fa fa-cutlery fa-1x"></i><br></span>)";
const char* kOcupada = R"(<span style="color: )"
                       "\t"
                       R"(#0000FF;"><i class="fa fa-cutlery fa-1x"></i><br></span>)";

class SharedView : public test::MesaSuite {
  protected:
    static void SetUpTestSuite() { startSuite("vista"); }
    static void TearDownTestSuite() { stopSuite(); }

    // Headers of every kind: free, occupied with and without lines, in closing, joined (also in
    // closing), tabs (one in closing, one that says it is no open table), no tabs, and debris
    // without a number.
    void variedade() {
        db->exec("insert into fecorca(numero,hora,mesaaberta) values(2,'11:00:00','SIM')");
        linha(2, 1, "11:50:00");
        linha(2, 2, "10:00:00");  // the last line by number counts
        db->exec("insert into fecorca(numero,hora,mesaaberta,mesafecha) values(3,'08:00:00','SIM','SIM')");
        db->exec("insert into fecorca(numero,hora,mesaaberta) values(5,'11:45:00','SIM')");
        db->exec("insert into fecorca(numero,hora,mesaaberta,numeromesajunta) values(7,'08:00:00','SIM',3)");
        db->exec(
            "insert into fecorca(numero,hora,mesaaberta,numeromesajunta,mesafecha) "
            "values(8,'08:00:00','SIM',3,'SIM')");
        db->exec("insert into fecorca(numero,mesaaberta) values(9,null)");  // no time at all
        db->exec("insert into fecorca(numero,hora,mesaaberta,comanda) values(100,'09:00:00','SIM','SIM')");
        linha(100, 1, "09:30:00");
        db->exec(
            "insert into fecorca(numero,hora,mesaaberta,comanda,mesafecha) "
            "values(101,'09:00:00','SIM','SIM','SIM')");
        db->exec("insert into fecorca(numero,hora,mesaaberta,comanda) values(102,'09:00:00','NAO','SIM')");
        db->exec("insert into fecorca(numero,hora,mesaaberta,comanda) values(103,'09:00:00','SIM','NAO')");
        db->exec("insert into fecorca(numero,hora,mesaaberta,comanda) values(null,'09:00:00','SIM','SIM')");
        db->exec("insert into fecorca(numero,hora,mesaaberta) values(0,'09:00:00','SIM')");
    }

    // The view against the statements the maps and the menu ran before it existed, one by one.
    void mesmoQueAsConsultas(const EstadoMesas& e) {
        e.confirma();
        for (std::int64_t n : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 100, 101, 102, 103}) {
            SCOPED_TRACE("mesa " + std::to_string(n));
            const db::ResultSet r = db->conn().select(test::kEstadoDaMesa, {n});
            const CabecalhoMapa* c = e.mesa(n);
            ASSERT_EQ(c != nullptr, !r.rows.empty());
            if (!c) continue;
            const auto& row = r.rows[0];
            EXPECT_EQ(row[r.columnIndex("numero")].asInteger(), n);
            EXPECT_EQ(c->numeromesajunta, row[r.columnIndex("numeromesajunta")].asInteger());
            EXPECT_EQ(c->mesafecha, row[r.columnIndex("mesafecha")].asString());
            const db::Value& hora = row[r.columnIndex("hora")];
            EXPECT_EQ(c->hora.isNull(), hora.isNull());
            EXPECT_EQ(c->hora.asTime(), hora.asTime());
        }
        const db::ResultSet tabs = db->select(
            "select numero,coalesce(mesafecha,'') as mesafecha from fecorca where "
            "coalesce(fecorca.comanda,'') "
            "like 'SIM' and fecorca.numero>0 order by fecorca.numero");
        const auto comandas = e.comandas();
        ASSERT_EQ(comandas.size(), tabs.rows.size());
        for (std::size_t i = 0; i < comandas.size(); ++i) {
            EXPECT_EQ(*comandas[i]->numero, tabs.rows[i][0].asInteger());
            EXPECT_EQ(comandas[i]->mesafecha == "SIM", tabs.rows[i][1].asString() == "SIM");
        }
        EXPECT_EQ(std::to_string(e.qtdComandas()),
                  db->scalar("select count(*) from fecorca where comanda='SIM'"));
        EXPECT_EQ(
            std::to_string(e.qtdMesasAbertas()),
            db->scalar("select count(fecorca.numero)as mesas from fecorca where fecorca.mesaaberta ='SIM' "
                       "AND coalesce(fecorca.comanda,'')<>'SIM'"));
    }
};

TEST_F(SharedView, AnswersWhatTheScreensStatementsAnswerAlsoAfterAnotherConnectionWrote) {
    variedade();
    const auto intervalo = std::chrono::milliseconds(300);
    VistaMesas vista(db->params(), nullptr, intervalo);
    auto antes = vista.estado();
    mesmoQueAsConsultas(*antes);
    EXPECT_EQ(antes->comandas().size(), 3u);
    EXPECT_EQ(antes->qtdComandas(), 4u);

    // The back office changes tables meanwhile.
    db->exec("update fecorca set mesafecha='SIM' where numero=2");
    db->exec("update fecorca set numeromesajunta=0 where numero=7");
    db->exec("delete from fecorca where numero=5");
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(6,'11:55:00','SIM')");
    linha(100, 2, "10:15:00");
    db->exec("update fecorca set comanda=null where numero=101");
    // Once the interval has passed, the view answers what the database holds.
    std::this_thread::sleep_for(intervalo + std::chrono::milliseconds(50));
    auto depois = vista.estado();
    EXPECT_NE(depois, antes);
    mesmoQueAsConsultas(*depois);
}

TEST_F(SharedView, MapsReadItFromMemoryAndAWriteThroughTheServerRefreshesItAtOnce) {
    // A server whose view may be a minute old: only its own writes bring a refresh.
    test::TestServer lento(
        *db, [](Settings& s) { s.mapRefreshMs = 60000; }, clock->fn());
    TestBrowser mapa(lento.port());
    abreMapa(mapa);
    auto& mapas = *lento.context().mapas;
    const auto lidas = mapas.leituras();
    for (int i = 0; i < 3; ++i) mapa.tick("fmapamesas", "timer");
    EXPECT_EQ(mapas.leituras(), lidas);  // ticks cost the database nothing

    db->exec("insert into fecorca(numero,hora,mesaaberta) values(6,'11:50:00','SIM')");  // the back office
    mapa.tick("fmapamesas", "timer");
    EXPECT_EQ(test::legendaSemTile(mapa.caption("fmapamesas", botao(6))),
              std::string(kLivre) + "6");  // not yet

    TestBrowser outro(lento.port());
    abreMapa(outro);
    outro.click("fmapamesas", botao(5));
    outro.click("fmesa", "bconfirma");  // opens table 5 through this server
    ASSERT_EQ(outro.top(), "ffuncoesmesa");
    mapa.tick("fmapamesas", "timer");
    EXPECT_EQ(test::legendaSemTile(mapa.caption("fmapamesas", botao(5))), std::string(kOcupada) + "5");
    EXPECT_EQ(test::legendaSemTile(mapa.caption("fmapamesas", botao(6))), std::string(kOcupada) + "6");
    EXPECT_TRUE(mapa.takeMessages().empty());
}

TEST_F(SharedView, AFailedReadShowsTheMapsErrorReportAndIsTriedAgain) {
    abreMapa();
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(4,'11:50:00','SIM')");
    db->exec("alter table fecorca alter column mesafecha to mesafecha_fora");
    b->tick("fmapamesas", "timer");
    const auto erro = b->takeMessages();
    db->exec("alter table fecorca alter column mesafecha_fora to mesafecha");
    ASSERT_EQ(erro.size(), 1u);
    EXPECT_EQ(erro[0].rfind("Erro ao carregar estado da mesa\rEDatabaseError\r", 0), 0u) << erro[0];
    EXPECT_TRUE(b->children("fmapamesas", "UnimScrollBox1").empty());

    b->tick("fmapamesas", "timer");
    EXPECT_TRUE(b->takeMessages().empty());
    EXPECT_EQ(test::legendaSemTile(b->caption("fmapamesas", botao(4))), std::string(kOcupada) + "4");
    EXPECT_EQ(b->children("fmapamesas", "UnimScrollBox1").size(), 20u);
}

}  // namespace
