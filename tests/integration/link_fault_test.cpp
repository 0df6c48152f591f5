// The database link lost in the middle of a waiter's operation, through the real server and the
// Firebird server over TCP: the relay between the two is cut, or stalls (holds every byte it gets,
// until Quorvel gives the call up or the network drops the held connections), right after the Nth
// call of the operation's units of work, for every N the operation has (its calls counted by the
// pool's watcher of units, in a run without a fault first). Whatever N, the server answers and
// stays up, the waiter is told in Portuguese when nothing was done, the database holds the whole
// operation or none of it, every printer got the operation's tickets once or not at all, and the
// same session does the operation once the link is back. Each operation runs on a bench of its
// own (database, relay, server), a few side by side.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "fb_server.h"
#include "fila_de_teste.h"
#include "platform/db/pool.h"
#include "screens.h"
#include "tcp_proxy.h"
#include "test_server.h"
#include "virtual_printer.h"

using namespace quorvel;
using namespace std::chrono_literals;
using test::TestBrowser;

namespace {

enum class Falha { corte, travamento };
enum class Estado { antes, depois, meio };

const char* nomeDa(Falha f) {
    return f == Falha::corte ? "cut" : "stall";
}

// An operation's database on the Firebird server, and what the test writes and reads there directly
// (never through the relay).
class Banco {
  public:
    Banco(const test::FbServer& fb, const std::string& nome)
        : db(std::make_unique<test::FreshDatabase>(nome, fb.host, fb.password, fb.folder)) {}
    std::unique_ptr<test::FreshDatabase> db;

    void exec(const std::string& sql) { db->exec(sql); }
    std::int64_t conta(const std::string& onde) {
        return std::stoll(db->scalar("select count(*) from " + onde));
    }
    std::string valor(const std::string& sql) { return db->scalar(sql); }
    void cabecalho(int numero, const std::string& colunas = "", const std::string& valores = "") {
        exec("insert into fecorca(numero,mesaaberta" + colunas + ") values(" + std::to_string(numero) +
             ",'SIM'" + valores + ")");
    }
    // A line of `produto` (1: the bar's, 10: the kitchen's); `enviada`: sent and printed earlier.
    void linha(int numero, int sequencia, int produto, bool enviada = false) {
        exec(
            "insert into "
            "orcamento(numero,sequencia,codigo_produto,codigoprincipal,descricao,unidade,preco_venda,"
            "quantidade,totalitem,data,hora,vendedor" +
            std::string(enviada ? ",ncontrole,imprimiuproducao" : "") + ") values(" + std::to_string(numero) +
            "," + std::to_string(sequencia) + "," + std::to_string(produto) + "," + std::to_string(produto) +
            ",'" + (produto == 1 ? "COCA-COLA LATA 350ML" : "PICANHA NA CHAPA") +
            "','UN',10,1,10,'2024-05-10','11:00:00',1" + (enviada ? ",50,'SIM'" : "") + ")");
    }
};

// One waiter's operation, as a table of what it needs and what it must leave.
struct Operacao {
    const char* nome = "";
    // The rows it starts from (the tables are empty), and the operator's service numbers.
    std::function<void(Banco&)> monta = {};
    bool senhas = false;
    // A new session up to its first screen: a waiter's sign-in (the table map) or the kitchen's.
    bool cozinha = false;
    // From that screen up to the last tap, every earlier tap done; and the last tap itself.
    std::function<void(TestBrowser&)> caminho = {};
    std::function<void(TestBrowser&)> faz = {};
    std::function<Estado(Banco&)> estado = {};
    std::map<std::string, int> papel = {};  // the tickets the operation prints, by printer
    // What the waiter may be told first when nothing was done (the start of the message).
    std::vector<std::string> avisos = {};
};

Estado estadoDe(bool antes, bool depois) {
    return antes ? Estado::antes : depois ? Estado::depois : Estado::meio;
}

// The waiter's road from the table map into table `mesa`'s functions menu.
void menuDaMesa(TestBrowser& b, int mesa = 5) {
    b.click("fmapamesas", "teste" + std::to_string(mesa));
    ASSERT_EQ(b.top(), "fmesa");
    b.click("fmesa", "bconfirma");
    ASSERT_EQ(b.top(), "ffuncoesmesa");
}

// From the functions menu: a screen that asks a table number, the number typed.
void numero(TestBrowser& b, const char* botao, const char* tela, const char* campo, const char* n) {
    menuDaMesa(b);
    b.click("ffuncoesmesa", botao);
    ASSERT_EQ(b.top(), tela);
    b.type(tela, campo, n);
}

// The line of the table contents that holds `texto`, double-tapped: its details on top.
void detalhes(TestBrowser& b, const std::string& texto) {
    b.click("fmapamesas", "teste5");
    ASSERT_EQ(b.top(), "fmesa");
    const auto itens = b.items("fmesa", "grade");
    for (std::size_t i = 0; i < itens.size(); ++i)
        if (itens[i].find(texto) != std::string::npos) {
            b.listDblClick("fmesa", "grade", static_cast<int>(i));
            ASSERT_EQ(b.top(), "feditaritem");
            return;
        }
    FAIL() << texto << " is not on the table";
}

const std::vector<Operacao>& operacoes() {
    static const std::vector<Operacao> ops = {
        {.nome = "OpenATable",
         .monta = [](Banco&) {},
         .caminho =
             [](TestBrowser& b) {
                 b.click("fmapamesas", "teste5");
                 ASSERT_EQ(b.top(), "fmesa");
             },
         .faz = [](TestBrowser& b) { b.click("fmesa", "bconfirma"); },
         .estado =
             [](Banco& d) {
                 return estadoDe(d.conta("fecorca") == 0, d.conta("fecorca where numero=5") == 1);
             },
         .avisos = {"Erro ao conferir mesa disponível ", "Erro ao carregar tela de Cadastro de cliente"}},
        {.nome = "AddALine",
         .monta = [](Banco& d) { d.cabecalho(5); },
         .caminho =
             [](TestBrowser& b) {
                 menuDaMesa(b);
                 b.click("ffuncoesmesa", "bnovoorcamentom");
                 b.click("fgrupos", "UnimButton1");
                 ASSERT_EQ(b.top(), "fprodutosmesa");
                 b.change("fprodutosmesa", "tdescricao", "PICANHA");
                 ASSERT_FALSE(b.items("fprodutosmesa", "grade").empty());
                 b.listClick("fprodutosmesa", "grade", 0);
                 ASSERT_EQ(b.top(), "fquantidadeproduto");
             },
         .faz = [](TestBrowser& b) { b.click("fquantidadeproduto", "bconfirmaqtde"); },
         .estado =
             [](Banco& d) {
                 const auto n = d.conta("orcamento where numero=5");
                 return estadoDe(n == 0, n == 1);
             },
         .avisos = {"Não consegui gravar o ítem"}},
        // The day's first send: the counter of service numbers starts again, the table gets its number.
        {.nome = "SendTheDaysFirst",
         .monta =
             [](Banco& d) {
                 d.exec("update lojas set dataultimasenha='2024-05-09' where codigo=1");
                 d.exec("alter sequence gen_lojas_senha restart with 41");
                 d.cabecalho(5);
                 d.linha(5, 1, 1);
                 d.linha(5, 2, 10);
             },
         .senhas = true,
         .caminho =
             [](TestBrowser& b) {
                 menuDaMesa(b);
                 b.click("ffuncoesmesa", "bnovoorcamentom");
                 b.click("fgrupos", "bsairm");
                 ASSERT_EQ(b.dialogs().size(), 1u);  // "Deseja enviar para Produção?"
             },
         .faz = [](TestBrowser& b) { b.answer(true); },
         .estado =
             [](Banco& d) {
                 const bool nada =
                     d.conta(
                         "orcamento where numero=5 and (coalesce(ncontrole,0)<>0 or "
                         "imprimiuproducao is not null)") == 0 &&
                     d.conta("fecorca where numero=5 and coalesce(senhaatendimento,0)=0") == 1 &&
                     d.conta("lojas where dataultimasenha='2024-05-09'") == 1;
                 const bool tudo =
                     d.conta("orcamento where numero=5 and ncontrole>0 and imprimiuproducao='SIM'") == 2 &&
                     d.conta("fecorca where numero=5 and senhaatendimento>0") == 1 &&
                     d.conta("lojas where dataultimasenha='2024-05-10'") == 1;
                 return estadoDe(nada, tudo);
             },
         .papel = {{"BAR", 1}, {"COZINHA", 1}},
         .avisos = {"<center><b>Pedido não enviado!</b></center>"}},
        // An ordinary send: the table has its service number already.
        {.nome = "SendAnOrdinaryOne",
         .monta =
             [](Banco& d) {
                 d.exec("update lojas set dataultimasenha='2024-05-10' where codigo=1");
                 d.cabecalho(5, ",senhaatendimento", ",7");
                 d.linha(5, 1, 1);
                 d.linha(5, 2, 10);
             },
         .senhas = true,
         .caminho =
             [](TestBrowser& b) {
                 menuDaMesa(b);
                 b.click("ffuncoesmesa", "bnovoorcamentom");
                 b.click("fgrupos", "bsairm");
                 ASSERT_EQ(b.dialogs().size(), 1u);
             },
         .faz = [](TestBrowser& b) { b.answer(true); },
         .estado =
             [](Banco& d) {
                 const auto enviadas =
                     d.conta("orcamento where numero=5 and ncontrole>0 and imprimiuproducao='SIM'");
                 const auto intocadas = d.conta(
                     "orcamento where numero=5 and coalesce(ncontrole,0)=0 and imprimiuproducao is null");
                 return estadoDe(intocadas == 2, enviadas == 2);
             },
         .papel = {{"BAR", 1}, {"COZINHA", 1}},
         .avisos = {"<center><b>Pedido não enviado!</b></center>"}},
        // A sent line deleted: asked first, then its cancellation, audit entry and subtotal.
        {.nome = "DeleteALine",
         .monta =
             [](Banco& d) {
                 d.cabecalho(5, ",senhaatendimento", ",7");
                 d.linha(5, 1, 10, true);
                 d.linha(5, 2, 1, true);
             },
         .senhas = true,
         .caminho = [](TestBrowser& b) { detalhes(b, "PICANHA"); },
         .faz =
             [](TestBrowser& b) {
                 b.click("feditaritem", "bexclui");
                 if (!b.dialogs().empty()) b.answer(true);
             },
         .estado =
             [](Banco& d) {
                 const bool nada = d.conta("orcamento where numero=5") == 2 && d.conta("auditoria") == 0 &&
                                   d.conta("fecorca where subtotal is null") == 1;
                 const bool tudo = d.conta("orcamento where numero=5 and sequencia=1") == 0 &&
                                   d.conta("orcamento where numero=5") == 1 && d.conta("auditoria") == 1 &&
                                   d.conta("fecorca where subtotal=10") == 1;
                 return estadoDe(nada, tudo);
             },
         .papel = {{"COZINHA", 1}},
         .avisos = {"Erro ao apagar ítem: "}},
        {.nome = "MoveALine",
         .monta =
             [](Banco& d) {
                 d.cabecalho(5);
                 d.cabecalho(7);
                 d.linha(5, 1, 10);
                 d.linha(7, 1, 1);
             },
         .caminho =
             [](TestBrowser& b) {
                 detalhes(b, "PICANHA");
                 b.click("feditaritem", "btransfere");
                 ASSERT_EQ(b.top(), "fnumerotransfereprod");
                 b.type("fnumerotransfereprod", "tnumerotransfere", "7");
             },
         .faz = [](TestBrowser& b) { b.click("fnumerotransfereprod", "btransfere"); },
         .estado =
             [](Banco& d) {
                 const bool nada = d.conta("orcamento where numero=5 and sequencia=1") == 1 &&
                                   d.conta("orcamento where numero=7") == 1 &&
                                   d.conta("fecorca where subtotal is not null") == 0;
                 const bool tudo =
                     d.conta("orcamento where numero=5") == 0 &&
                     d.conta("orcamento where numero=7 and sequencia=2 and codigo_produto=10") == 1 &&
                     d.conta("fecorca where numero=5 and subtotal=0") == 1 &&
                     d.conta("fecorca where numero=7 and subtotal=20") == 1;
                 return estadoDe(nada, tudo);
             },
         .avisos = {"Erro ao realizar troca em fecorca "}},
        {.nome = "CancelATable",
         .monta =
             [](Banco& d) {
                 d.cabecalho(5, ",senhaatendimento", ",7");
                 d.linha(5, 1, 1, true);
                 d.linha(5, 2, 10);
             },
         .senhas = true,
         .caminho =
             [](TestBrowser& b) {
                 menuDaMesa(b);
                 b.click("ffuncoesmesa", "bcancelamesa");
                 ASSERT_EQ(b.dialogs().size(), 1u);
             },
         .faz = [](TestBrowser& b) { b.answer(true); },
         .estado =
             [](Banco& d) {
                 const bool nada = d.conta("fecorca where numero=5") == 1 &&
                                   d.conta("orcamento where numero=5 and coalesce(ncontrole,0)=0") == 1 &&
                                   d.conta("orcamento where numero=5") == 2;
                 return estadoDe(nada, d.conta("fecorca") == 0 && d.conta("orcamento") == 0);
             },
         .papel = {{"BAR", 1}, {"COZINHA", 1}},
         .avisos = {"Erro ao cancelar "}},
        {.nome = "JoinATable",
         .monta =
             [](Banco& d) {
                 d.cabecalho(5);
                 d.cabecalho(7);
                 d.linha(5, 1, 10);
                 d.linha(7, 1, 1);
             },
         .caminho = [](TestBrowser& b) { numero(b, "bjuntarmesa", "fjuntamesa", "tnumerojunta", "7"); },
         .faz = [](TestBrowser& b) { b.click("fjuntamesa", "bconfirma"); },
         .estado =
             [](Banco& d) {
                 const bool nada = d.conta("fecorca where numero=7 and numeromesajunta is null") == 1 &&
                                   d.conta("orcamento where numero=7 and sequencia=1") == 1 &&
                                   d.conta("orcamento where numero=5") == 1;
                 const bool tudo =
                     d.conta("fecorca where numero=7 and numeromesajunta=5") == 1 &&
                     d.conta("orcamento where numero=7") == 0 &&
                     d.conta("orcamento where numero=5 and sequencia=2 and codigo_produto=1") == 1;
                 return estadoDe(nada, tudo);
             },
         .avisos = {"Erro ao conferir mesa ", "Erro ao carregar ultima sequência ",
                    "Erro ao atualizar orcamento ", "Erro ao atualizar fecorca "}},
        {.nome = "ReleaseAJoinedTable",
         .monta =
             [](Banco& d) {
                 d.cabecalho(5);
                 d.cabecalho(7, ",numeromesajunta", ",5");
                 d.linha(5, 1, 10);
             },
         .caminho = [](TestBrowser& b) { numero(b, "bliberar", "fliberarmesa", "tnumerolibera", "7"); },
         .faz = [](TestBrowser& b) { b.click("fliberarmesa", "bconfirma"); },
         .estado =
             [](Banco& d) {
                 const auto n = d.conta("fecorca where numero=7");
                 return estadoDe(n == 1, n == 0 && d.conta("orcamento where numero=5") == 1);
             },
         .avisos = {"Erro ao conferir mesa disponível ", "Erro ao atualizar orcamento ",
                    "Erro ao deletar fecorca "}},
        {.nome = "RenumberATable",
         .monta =
             [](Banco& d) {
                 d.cabecalho(5);
                 d.cabecalho(7, ",numeromesajunta", ",5");
                 d.linha(5, 1, 10);
             },
         .caminho =
             [](TestBrowser& b) { numero(b, "btrocamesa", "fnumtrocarmesa", "tnumerotrocamesa", "9"); },
         .faz = [](TestBrowser& b) { b.click("fnumtrocarmesa", "bconfirma"); },
         .estado =
             [](Banco& d) {
                 const bool nada = d.conta("fecorca where numero=5") == 1 &&
                                   d.conta("orcamento where numero=5") == 1 &&
                                   d.conta("fecorca where numeromesajunta=5") == 1;
                 const bool tudo = d.conta("fecorca where numero in (5,9)") == 1 &&
                                   d.conta("fecorca where numero=9") == 1 &&
                                   d.conta("orcamento where numero=9") == 1 &&
                                   d.conta("fecorca where numeromesajunta=9") == 1;
                 return estadoDe(nada, tudo);
             },
         .avisos = {"Erro ao conferir mesa disponível ", "Erro ao realizar troca em fecorca ",
                    "Erro ao realizar troca em orcamento ", "Erro ao atualizar fecorca2 ",
                    "Erro ao atualizar comandas associadas "}},
        // The kitchen display: a tap on a sent line marks it ready.
        {.nome = "MarkReady",
         .monta =
             [](Banco& d) {
                 d.cabecalho(5);
                 d.linha(5, 1, 10, true);
             },
         .cozinha = true,
         .caminho = [](TestBrowser& b) { ASSERT_TRUE(b.has("fcozinha", "l_5_1")); },
         .faz = [](TestBrowser& b) { b.click("fcozinha", "l_5_1"); },
         .estado =
             [](Banco& d) {
                 const auto pronta = d.conta("orcamento where numero=5 and produziu='SIM'");
                 return estadoDe(pronta == 0 && d.conta("orcamento where numero=5") == 1, pronta == 1);
             },
         .avisos = {"Erro ao marcar o pedido como pronto"}},
    };
    return ops;
}

// Counts the calls of the units of work and, once armed, brings the fault right after the Nth.
class Vigia {
  public:
    void arma(int depois, std::function<void()> falha) {
        std::lock_guard g(m_);
        chamadas_.clear();
        depois_ = depois;
        falha_ = std::move(falha);
    }
    void desarma() { arma(-1, {}); }
    void operator()(const db::UnitCall& c) {
        std::function<void()> falha;
        {
            std::lock_guard g(m_);
            const char* tipo = c.kind == db::UnitCall::Kind::begin    ? "begin"
                               : c.kind == db::UnitCall::Kind::commit ? "commit"
                                                                      : "";
            chamadas_.push_back(std::string(tipo) + std::string(c.sql.substr(0, 90)) +
                                (c.failed ? " (failed)" : ""));
            if (static_cast<int>(chamadas_.size()) == depois_) falha = falha_;
        }
        if (falha) falha();
    }
    std::vector<std::string> chamadas() {
        std::lock_guard g(m_);
        return chamadas_;
    }

  private:
    std::mutex m_;
    int depois_ = -1;
    std::function<void()> falha_;
    std::vector<std::string> chamadas_;
};

// One operation's own bench: its database, relay, server and printers, so that the operations
// run side by side (most of a stalled case is waiting).
class Bancada {
  public:
    // `limite`: the server's call limit; `travamento`: how long a stall holds what it got.
    Bancada(const test::FbServer& fb, const Operacao& op, std::size_t indice,
            std::chrono::seconds limite = std::chrono::seconds(60),
            std::chrono::milliseconds travamento = std::chrono::seconds(2))
        : fb_(fb),
          op_(op),
          limite_(limite),
          travamento_(travamento),
          banco_(fb, "linkfault" + std::to_string(indice)),
          relay_(fb.host, 3050),
          pasta_(std::filesystem::temp_directory_path() /
                 ("quorvel-linkfault-" + std::to_string(::getpid()) + "-" + std::to_string(indice))) {
        std::filesystem::create_directories(pasta_);
        banco_.exec(
            "update param2 set mesaac05='TRUE', mesaac07='TRUE', mesaac13='TRUE', mesaac13_1='false', "
            "mesaac13_2='false', mesaac18='false', param105='false', numerodemesas=20 where codigo=1");
        banco_.exec("update param3 set mesaac27='false', mesaac29='false' where codigo=1");
    }
    ~Bancada() {
        server_.reset();
        std::filesystem::remove_all(pasta_);
    }

    // Every case of `falha`, on a server of their own (what a server keeps in memory, the kitchen's
    // marks and its attachments, starts afresh).
    void todosOsCasos(Falha falha) {
        SCOPED_TRACE(std::string(op_.nome) + ", " + nomeDa(falha));
        inicia();
        const auto chamadas = chamadasSemFalha();
        ASSERT_FALSE(chamadas.empty());
        for (int n = 0; n <= static_cast<int>(chamadas.size()); ++n) {
            SCOPED_TRACE("after call " + std::to_string(n) + " of " + std::to_string(chamadas.size()) +
                         (n > 0 ? ": " + chamadas[n - 1] : ": before the tap"));
            try {
                caso(falha, n);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                relay_.restore();
            }
        }
        server_.reset();
    }

    // The case of `falha` right before the first call of the operation whose statement starts
    // with `sql`.
    void casoAntesDe(Falha falha, const std::string& sql) {
        SCOPED_TRACE(std::string(op_.nome) + ", " + nomeDa(falha) + " before " + sql);
        inicia();
        const auto chamadas = chamadasSemFalha();
        const auto it = std::find_if(chamadas.begin(), chamadas.end(),
                                     [&](const std::string& c) { return c.rfind(sql, 0) == 0; });
        ASSERT_NE(it, chamadas.end()) << ::testing::PrintToString(chamadas);
        caso(falha, static_cast<int>(it - chamadas.begin()));
        server_.reset();
    }

  private:
    void inicia() {
        server_ = std::make_unique<test::TestServer>(
            *banco_.db,
            [&](Settings& s) {
                s.dbHost = "127.0.0.1";
                s.dbPort = relay_.port();
                s.dbPassword = fb_.password;
                s.dbCallTimeoutSeconds = static_cast<int>(limite_.count());
                for (const char* p : {"BAR", "COZINHA", "PRODUCAO", "PIZZARIA", "CONTA"})
                    s.printerMap[std::string("\\\\CAIXA\\") + p] =
                        (pasta_ / (std::string(p) + ".prn")).string();
                s.kitchenDisplay = op_.cozinha;
                s.kitchenStations = {{"Cozinha", "\\\\CAIXA\\COZINHA"}};
            },
            [] {
                return DateTime{Date{2024, 5, 10}, TimeOfDay{12, 0, 0, 0}};
            });
        server_->context().attachments->watchUnits([this](const db::UnitCall& c) { vigia_(c); });
    }

    // The tables as the operation finds them, and nothing printed yet.
    void prepara() {
        banco_.exec("delete from orcamento");
        banco_.exec("delete from fecorca");
        banco_.exec("delete from auditoria");
        banco_.exec(std::string("update param2 set param77='") + (op_.senhas ? "TRUE" : "false") +
                    "' where codigo=1");
        op_.monta(banco_);
        for (const auto& e : std::filesystem::directory_iterator(pasta_)) std::filesystem::remove(e.path());
    }
    // A new session on the operation's first screen, and the road to its last tap.
    std::unique_ptr<TestBrowser> sessao() {
        auto b =
            std::make_unique<TestBrowser>(server_->port(), op_.cozinha ? 1280 : 360, op_.cozinha ? 800 : 740);
        if (op_.cozinha) {
            test::signInKitchen(*b, banco_.db->path(), "/cozinha?estacao=Cozinha");
            EXPECT_EQ(b->top(), "fcozinha");
        } else {
            test::signIn(*b, *banco_.db);
            b->click("fmain", "bmapamesas");
            EXPECT_EQ(b->top(), "fmapamesas");
        }
        op_.caminho(*b);
        return b;
    }
    // Back to the first screen from wherever the operation left the waiter: questions answered
    // "no", each screen left by its own way out.
    static void volta(TestBrowser& b) {
        static const std::map<std::string, std::string> saidas = {
            {"fmesa", "bsairm"},         {"ffuncoesmesa", "bsairm"},       {"fgrupos", "bsairm"},
            {"fprodutosmesa", "bsairm"}, {"fquantidadeproduto", "bvolta"}, {"fnumerotransfereprod", "bsair"},
            {"fjuntamesa", "bsair"},     {"fliberarmesa", "bsair"},        {"fnumtrocarmesa", "bvolta"}};
        for (int i = 0; i < 12; ++i) {
            if (!b.dialogs().empty()) {
                b.answer(false);
                continue;
            }
            const std::string top = b.top();
            if (top == "fmapamesas" || top == "fcozinha") return;
            if (top == "fmain")
                b.click("fmain", "bmapamesas");
            else if (top == "feditaritem")
                b.closeButton(top);
            else if (auto it = saidas.find(top); it != saidas.end())
                b.click(top, it->second);
            else
                break;
        }
        throw std::runtime_error("the waiter could not get back to the map from " + b.top());
    }
    // The tickets each printer got: the title lines of the tickets in its file.
    std::map<std::string, int> papel() const {
        std::map<std::string, int> out;
        for (const auto& e : std::filesystem::directory_iterator(pasta_)) {
            int n = 0;
            for (const std::string& l : printing::decodePrintFile(e.path()).texts())
                if (l == "              PRODUCAO" || l == "=====  C A N C E L A M E N T O  ========") ++n;
            if (n > 0) out[e.path().stem().string()] = n;
        }
        return out;
    }
    // The queue decides now what it waits on (tickets whose commit gave no clear answer).
    void filaDecide() { test::FilaDeTeste::tentaTodasAgora(*server_->context().printQueue); }

    // The calls of the operation's units of work, in a run without a fault.
    std::vector<std::string> chamadasSemFalha() {
        prepara();
        auto b = sessao();
        vigia_.arma(-1, {});
        op_.faz(*b);
        const auto chamadas = vigia_.chamadas();
        vigia_.desarma();
        EXPECT_EQ(op_.estado(banco_), Estado::depois);
        EXPECT_EQ(papel(), op_.papel);
        return chamadas;
    }

    // One case: the fault right after the operation's `n`th call (0: before its last tap).
    void caso(Falha falha, int n) {
        prepara();
        auto b = sessao();
        auto aplica = [this, falha] {
            if (falha == Falha::corte)
                relay_.cut();
            else
                relay_.stall(travamento_);
        };
        vigia_.arma(n, aplica);  // counts from here on
        if (n == 0) aplica();
        try {
            op_.faz(*b);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the server did not answer the tap: " << e.what()
                          << "\ncalls: " << ::testing::PrintToString(vigia_.chamadas());
        }
        const auto chamadas = vigia_.chamadas();
        vigia_.desarma();
        // A call the stall held was given up before the answer came; a stall that held none ends now.
        relay_.restore();
        const auto avisos = b->takeMessages();

        const Estado e = op_.estado(banco_);
        ASSERT_NE(e, Estado::meio) << "half of the operation is in the database";
        if (e == Estado::antes) {
            // Nothing done, nothing printed, and the waiter was told so.
            ASSERT_FALSE(avisos.empty())
                << "the waiter was told nothing; calls: " << ::testing::PrintToString(chamadas);
            bool conhecido = false;
            for (const auto& a : op_.avisos) conhecido = conhecido || avisos[0].rfind(a, 0) == 0;
            EXPECT_TRUE(conhecido) << avisos[0];
            EXPECT_TRUE(papel().empty()) << ::testing::PrintToString(papel());
            // The link is back: the same session does it, as a waiter tries again at once.
            volta(*b);
            op_.caminho(*b);
            op_.faz(*b);
            EXPECT_EQ(op_.estado(banco_), Estado::depois) << ::testing::PrintToString(b->takeMessages());
        }
        // Whatever waited for the database's word is decided: the tickets are those of what it holds.
        filaDecide();
        EXPECT_EQ(papel(), op_.papel);
    }

    const test::FbServer fb_;
    const Operacao& op_;
    const std::chrono::seconds limite_;
    const std::chrono::milliseconds travamento_;
    Banco banco_;
    test::TcpProxy relay_;
    std::filesystem::path pasta_;
    Vigia vigia_;
    std::unique_ptr<test::TestServer> server_;
};

// Each operation on its bench, a few side by side (more would starve the two processors of a
// small machine), every case of `falha`.
void todasAsOperacoes(Falha falha) {
    auto fb = test::fbServer();
    if (!fb) GTEST_SKIP() << "no Firebird server named in QUORVEL_TEST_FB_HOST";
    const auto& ops = operacoes();
    constexpr std::size_t kLadoALado = 4;
    std::atomic<std::size_t> proxima{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kLadoALado; ++t)
        threads.emplace_back([&] {
            for (std::size_t i; (i = proxima++) < ops.size();) {
                try {
                    Bancada(*fb, ops[i], i).todosOsCasos(falha);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << ops[i].nome << ": " << e.what();
                }
            }
        });
    for (auto& t : threads) t.join();
}

}  // namespace

TEST(LinkFault, CutAfterEachCallOfEveryOperation) {
    todasAsOperacoes(Falha::corte);
}

TEST(LinkFault, StalledAfterEachCallOfEveryOperation) {
    todasAsOperacoes(Falha::travamento);
}

// The database server stops answering in the middle of the day's first send, at the service
// number (the one step that may fail alone): the watch of calls cuts the statement short after its
// limit, and the send rolls back whole instead of going on without the number.
TEST(LinkFault, AStatementTheServerDoesNotAnswerEndsItsUnitOfWork) {
    auto fb = test::fbServer();
    if (!fb) GTEST_SKIP() << "no Firebird server named in QUORVEL_TEST_FB_HOST";
    const auto& ops = operacoes();
    const auto op = std::find_if(ops.begin(), ops.end(),
                                 [](const Operacao& o) { return std::string(o.nome) == "SendTheDaysFirst"; });
    ASSERT_NE(op, ops.end());
    Bancada(*fb, *op, ops.size(), 1s, 10min)
        .casoAntesDe(Falha::travamento, "select coalesce(senhaatendimento,0) as senha from fecorca");
}
