// Shared pieces of the ordering, production and cancellation tests: one demo database and server
// per suite whose printers write to files of a temporary folder, the demo operator's parameters
// set back before every test, and the road from sign-in to the product groups of a table.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

#include "platform/datetime.h"
#include "screens.h"
#include "test_server.h"
#include "virtual_printer.h"

namespace quorvel::test {

class OrderingSuite : public ::testing::Test {
  protected:
    // The server's clock stands where a test puts it.
    struct Relogio {
        std::mutex m;
        DateTime agora{Date{2024, 5, 10}, TimeOfDay{12, 0, 0, 0}};
        void set(DateTime t) {
            std::lock_guard l(m);
            agora = t;
        }
        DateTime get() {
            std::lock_guard l(m);
            return agora;
        }
    };

    // `ajusta` changes the settings further (after the printers are mapped).
    static void startSuite(const std::string& name, MonitorSettings monitor = {},
                           std::function<void(Settings&)> ajusta = {}) {
        pasta =
            std::filesystem::temp_directory_path() / ("quorvel-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(pasta);
        std::filesystem::create_directories(pasta);
        relogio = std::make_unique<Relogio>();
        // A network printer that answers status and jams after 300 bytes until a test lets it read
        // again.
        rede = std::make_unique<printing::NetworkPrinter>(
            printing::NetworkPrinter::Options{{{1, 0x12}}, true, 300});
        db = std::make_unique<FreshDatabase>(name);
        novoServidor(std::move(monitor), std::move(ajusta));
    }
    // A new server on the suite's database (the old one, if any, stops first): what a server keeps
    // in memory starts afresh.
    static void novoServidor(MonitorSettings monitor = {}, std::function<void(Settings&)> ajusta = {}) {
        server.reset();
        server = std::make_unique<TestServer>(
            *db,
            [ajusta](Settings& s) {
                for (const char* p : {"BAR", "COZINHA", "PRODUCAO", "PIZZARIA", "CONTA"})
                    s.printerMap[std::string("\\\\CAIXA\\") + p] = arquivo(p).string();
                // A printer in a folder that is not there (yet): a dead printer.
                s.printerMap["\\\\CAIXA\\MORTA"] = (pasta / "desligada" / "morta.prn").string();
                s.printerMap["\\\\CAIXA\\REDE"] = rede->address();
                s.printerTimeoutSeconds = 1;
                if (ajusta) ajusta(s);
            },
            [] { return relogio->get(); }, std::move(monitor));
    }
    // Makes or drops a trigger while the server runs. The server's attachments would go on running
    // the statements they prepared before it as they were (a new trigger not firing, a dropped
    // one still firing, even in a later test), so they are let go.
    static void gatilho(const std::string& sql) {
        db->exec(sql);
        server->context().attachments->renew();
    }
    static void stopSuite() {
        server.reset();
        db.reset();
        relogio.reset();
        rede.reset();
        std::filesystem::remove_all(pasta);
    }

    void SetUp() override {
        db->exec("delete from orcamento");
        db->exec("delete from fecorca");
        db->exec("delete from grupos where codigo>4");
        db->exec("delete from produtos where codigo>=100 and codigo<900");
        db->exec(
            "update grupos set caminhoimpressaomesa='\\\\CAIXA\\BAR', modeloimpressora='ppEscPosEpson' where "
            "codigo=1");
        db->exec(
            "update grupos set caminhoimpressaomesa='\\\\CAIXA\\COZINHA', modeloimpressora='ppEscPosEpson' "
            "where codigo=2");
        db->exec("update grupos set caminhoimpressaomesa=null, modeloimpressora=null where codigo=3");
        db->exec("update produtos set controlemesas='SIM' where codigo<90");
        db->exec(
            "update param2 set mesaac07='TRUE', mesaac13='TRUE', mesaac13_1='false', mesaac13_2='false', "
            "mesaac18='false', param77='false', param105='false', "
            "caminhoimpressaomesaproducao='\\\\CAIXA\\PRODUCAO', "
            "modeloimpressoramesaproducao='ppEscPosEpson' where codigo=1");
        db->exec("update param3 set mesaac27='false', mesaac29='false' where codigo=1");
        db->exec("update lojas set dataultimasenha=null where codigo=1");
        db->exec("alter sequence gen_lojas_senha restart with 0");
        relogio->set(DateTime{Date{2024, 5, 10}, TimeOfDay{12, 0, 0, 0}});
        std::filesystem::remove_all(pasta / "desligada");
        for (const auto& e : std::filesystem::directory_iterator(pasta))
            if (e.is_regular_file()) std::filesystem::remove(e.path());
        b = std::make_unique<TestBrowser>(server->port());
    }
    void TearDown() override { b.reset(); }

    static std::filesystem::path arquivo(const std::string& impressora) {
        return pasta / (impressora + ".prn");
    }
    // What came out of a printer ("COZINHA", "BAR", ...): the lines of every ticket sent to it.
    static printing::Printout impresso(const std::string& impressora) {
        if (!std::filesystem::exists(arquivo(impressora))) return {};
        return printing::decodePrintFile(arquivo(impressora));
    }
    static std::vector<std::string> linhas(const std::string& impressora) {
        return impresso(impressora).texts();
    }
    static bool imprimiu(const std::string& impressora) {
        return std::filesystem::exists(arquivo(impressora));
    }

    // Sign-in, table map, table `mesa` confirmed: the table functions menu on top.
    void abreMesa(int mesa, TestBrowser* browser = nullptr) {
        TestBrowser& t = browser ? *browser : *b;
        signIn(t, *db);
        ASSERT_EQ(t.top(), "fmain");
        t.click("fmain", "bmapamesas");
        ASSERT_EQ(t.top(), "fmapamesas");
        t.click("fmapamesas", "teste" + std::to_string(mesa));
        ASSERT_EQ(t.top(), "fmesa");
        t.click("fmesa", "bconfirma");
        ASSERT_EQ(t.top(), "ffuncoesmesa");
    }
    // ... and "Adicionar Produtos": the product groups on top.
    void abreGrupos(int mesa) {
        abreMesa(mesa);
        b->click("ffuncoesmesa", "bnovoorcamentom");
        ASSERT_EQ(b->top(), "fgrupos");
    }
    // The index of the list item that holds `texto`, or -1.
    int indice(const std::string& form, const std::string& lista, const std::string& texto) {
        auto itens = b->items(form, lista);
        for (std::size_t i = 0; i < itens.size(); ++i)
            if (itens[i].find(texto) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    // From the groups screen: searches `busca`, taps the item holding `item`, and on the quantity
    // screen types the quantity and notes and confirms. The product list stays open.
    void adiciona(const std::string& busca, const std::string& item, const std::string& quantidade = "1",
                  const std::string& notas = "") {
        if (b->top() == "fgrupos") b->click("fgrupos", "UnimButton1");
        ASSERT_EQ(b->top(), "fprodutosmesa");
        b->change("fprodutosmesa", "tdescricao", busca);
        int i = indice("fprodutosmesa", "grade", item);
        ASSERT_GE(i, 0) << item;
        b->listClick("fprodutosmesa", "grade", i);
        ASSERT_EQ(b->top(), "fquantidadeproduto");
        b->type("fquantidadeproduto", "tquantidade", quantidade);
        if (!notas.empty()) b->type("fquantidadeproduto", "memo", notas);
        b->click("fquantidadeproduto", "bconfirmaqtde");
        ASSERT_EQ(b->top(), "fprodutosmesa");
    }
    // An order line written straight into the database.
    void linha(int numero, int sequencia, int produto, const std::string& descricao,
               const std::string& extra = "", const std::string& valoresExtra = "") {
        db->exec(
            "insert into "
            "orcamento(numero,sequencia,codigo_produto,codigoprincipal,descricao,unidade,preco_venda,"
            "quantidade,totalitem,data,hora,vendedor" +
            extra + ") values(" + std::to_string(numero) + "," + std::to_string(sequencia) + "," +
            std::to_string(produto) + "," + std::to_string(produto) + ",'" + descricao +
            "','UN',10,1,10,'2024-05-10','12:00:00',1" + valoresExtra + ")");
    }
    static bool contem(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    // Console lines the session wrote since the last call.
    std::vector<std::string> consoleLines() { return b->takeConsoleLines(); }

    static inline std::filesystem::path pasta;
    static inline std::unique_ptr<Relogio> relogio;
    static inline std::unique_ptr<FreshDatabase> db;
    static inline std::unique_ptr<TestServer> server;
    static inline std::unique_ptr<printing::NetworkPrinter> rede;
    std::unique_ptr<TestBrowser> b;
};

}  // namespace quorvel::test
