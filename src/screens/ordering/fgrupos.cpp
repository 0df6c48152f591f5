#include "screens/ordering/fgrupos.h"

#include <algorithm>

#include "platform/format.h"
#include "platform/json.h"
#include "platform/log.h"
#include "screens/ordering/fprodutosmesa.h"
#include "screens/selection/fescolhemesa.h"
#include "screens/selection/fmapamesas.h"
#include "screens/selection/volta_mapa.h"
#include "session/cabecalho_travado.h"
#include "session/model.h"
#include "session/numeros.h"
#include "session/params.h"
#include "session/routines.h"
#include "session/tgeral.h"

namespace quorvel {

Tfgrupos::Tfgrupos(ui::Session& session) : ui::Form(session, "fgrupos") {
    setTitleBar(true);
    UnimButton1.setCaption("Busca produto"_html);
    UnimButton1.setAlign(ui::Align::top);
    UnimButton1.setStyleClass("BotaoLaranja");
    UnimButton1.setUi("action");
    UnimButton1.onClick = [this] { UnimButton1Click(); };

    grade.setAlign(ui::Align::client);
    grade.setMask("Aguarde ...");  // paletaGrade
    grade.onClick = [this] { gradeClick(); };

    bsairm.setCaption("Sair"_html);
    bsairm.setAlign(ui::Align::bottom);
    bsairm.setStyleClass("BotaoVermelho");
    bsairm.setUi("action");
    bsairm.setMask("Saindo ...");  // paletaSair: a send to production may take a moment
    bsairm.onClick = [this] { bsairmClick(); };
    setBackButton(bsairm);
}

Tgeral& Tfgrupos::geral() const {
    return Tgeral::of(session());
}

void Tfgrupos::console(const std::string& texto) {
    session().script("console.log(" + jsonQuote(texto) + ");");
}

void Tfgrupos::onShow() {
    Tgeral& g = geral();
    setCaption((g.gcomanda == model::kSim ? "Comanda " : "Mesa ") + g.gnumeromesa);
    BuscaGrupos();
}

void Tfgrupos::BuscaGrupos() {
    Tgeral& g = geral();
    g.sqlgrupos.close();
    g.sqlgrupos.setSql("select codigo,grupo,nome_grupo from grupos");
    try {
        g.sqlgrupos.open();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar Grupo de Produtos ", e);
        return;
    }
    grade.clear();
    if (g.sqlgrupos.isEmpty()) {
        g.sqlgrupos.close();
        return;
    }
    for (; !g.sqlgrupos.eof(); g.sqlgrupos.next()) {
        grade.add(Html{
            R"(<p><span style="color:  #3366ff;">Cód: )" + html::escape(g.sqlgrupos.text("grupo")) +
            R"(</span><br><span style="color:  #363636;">)" + html::escape(g.sqlgrupos.text("nome_grupo"))});
    }
}

void Tfgrupos::gradeClick() {
    std::string grupo = textoEntre(grade.selectedText(), "Cód: ", "</");
    try {
        auto& produtos = session().form<Tfprodutosmesa>();
        produtos.tcodigo = grupo;
        produtos.show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de Produtos", e);
    }
}

void Tfgrupos::UnimButton1Click() {
    try {
        session().form<Tfprodutosmesa>().show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de Produtos", e);
    }
}

void Tfgrupos::bsairmClick() {
    if (flagOn(geral().gproducao) && !pesquisaItem()) return;
    close();
}

bool Tfgrupos::pesquisaItem() {
    Tgeral& g = geral();
    g.sqldiversos.close();
    g.sqldiversos.setSql(
        "select count(orcamento.numero) as itens from orcamento where coalesce(orcamento.ncontrole,0) = 0  "
        "and "
        "orcamento.numero=" +
        g.gnumeromesa);
    try {
        g.sqldiversos.open();
    } catch (const std::exception& e) {
        console(std::string(" Erro ao pesquisar item produção: ") + e.what());
        return true;
    }
    itemproducao = g.sqldiversos.text("itens");
    if (itemproducao == "0") {
        // Lines sent earlier whose tickets never reached a printer go now, without a question:
        // a waiter already sent them.
        if (!enviaPendentes(false)) return false;
        close();
        return true;
    }
    if (!flagOn(g.mesaac29)) return pergunta();
    // A tab's tickets read "COMANDA" whether the waiter was asked or not.
    if (!enviaProducao(g.gcomanda == model::kSim)) return false;
    close();
    return true;
}

bool Tfgrupos::pergunta() {
    const bool comanda = geral().gcomanda == model::kSim;
    if (!session().ask("Deseja enviar para Produção?"_html)) return enviaPendentes(comanda);
    return enviaProducao(comanda);
}

bool Tfgrupos::enviaProducao(bool comanda) {
    // A number left from an earlier send must not pass for this one's.
    generator.clear();
    aleteraGenerator();
    if (mesaMudou_) {
        // The table is gone: its screens close and the map shows what became of it.
        voltaAoMapa(session());
        return true;
    }
    if (generator.empty()) return false;
    return enviaPendentes(comanda);
}

bool Tfgrupos::enviaPendentes(bool comanda) {
    Tgeral& g = geral();
    const std::int64_t mesa = toInteger(g.gnumeromesa);
    if (mesa <= 0) return true;
    std::vector<printing::ResultadoProducao> resultados;
    try {
        for (std::int64_t ncontrole : controlesNaoImpressos(g.conexaousuarios, mesa))
            resultados.push_back(imprimeproducao(mesa, 0, "", 0, ncontrole, false, false, false, comanda));
    } catch (const std::exception& e) {
        // Stamped and not printed: the lines stay so, and the next "Sair" on this table sends them.
        log::warn(session().id(), "production ticket of table " + g.gnumeromesa + " not built: " + e.what());
        console(std::string(" Erro ao imprimir ítem: ") + e.what());
        session().showMessage(Html{"<center><b>Pedido não impresso!</b></center>" +
                                   html::escape((comanda ? "Comanda " : "Mesa ") + g.gnumeromesa) +
                                   "<br><br>O pedido não pôde ser lido no banco de dados e não foi para a "
                                   "produção. Toque em Sair de novo para enviá-lo; se não der certo, chame o "
                                   "responsável."});
        return false;
    }
    avisaEnvio(resultados);
    return true;
}

void Tfgrupos::avisaEnvio(const std::vector<printing::ResultadoProducao>& resultados) {
    // Sectors in the order they printed, each with its number of lines.
    std::vector<std::pair<std::string, int>> setores;
    for (const auto& r : resultados) {
        if (!r.falhas.empty()) return;  // the waiter was told what did not print
        for (const auto& [setor, n] : r.setores) {
            auto it =
                std::find_if(setores.begin(), setores.end(), [&](const auto& s) { return s.first == setor; });
            if (it == setores.end())
                setores.emplace_back(setor, n);
            else
                it->second += n;
        }
    }
    if (setores.empty()) return;
    std::string texto;
    for (const auto& [setor, n] : setores)
        texto += (texto.empty() ? "" : ", ") + setor + ": " + std::to_string(n);
    geral().ExtAlerta("Pedido enviado", "Pedido enviado — " + texto);
}

void Tfgrupos::onClose() {
    generator.clear();
    Tgeral& g = geral();
    if (g.gcomanda == model::kSim) {
        if (auto* escolha = session().findForm<Tfescolhemesa>()) escolha->buscap();
        // Tab mode stays on.
        g.gcomanda = model::kSim;
        return;
    }
    try {
        if (auto* mapa = session().findForm<Tfmapamesas>()) mapa->criabotao();
    } catch (const std::exception& e) {
        session().showMessage(
            Html{html::escape(std::string("Erro ao carregar ultima sequência \r") + e.what())});
    }
}

// ---- control and service numbers ----

void Tfgrupos::aleteraGenerator() {
    Tgeral& g = geral();
    mesaMudou_ = false;
    std::int64_t numero = 0;
    try {
        numero = novoNumeroDeControle(g.conexaousuarios);
    } catch (const std::exception& e) {
        session().errorReport("Erro ao selecionar/mudar generator ", e);
        return;
    }
    // The stamp runs under the header's lock, on the table the waiter works on: a colleague may
    // have cancelled, joined or renumbered it while products were being added. When it fails,
    // nothing is stamped and `generator` stays empty, so nothing is sent under a number that
    // marks no line.
    try {
        const std::int64_t mesa = numeroAtual(g);
        const bool comanda = g.gcomanda == model::kSim;
        db::unitOfWork(g.conexaousuarios, [&](db::Transaction& t) {
            confereCabecalho(t, mesa, comanda);
            carimbaLinhas(t, mesa, numero);
        });
    } catch (const MesaMudou& e) {
        mesaMudou_ = true;
        avisaFalha(g, "Erro ao alterar ncontrole ", e);
        return;
    } catch (const std::exception& e) {
        log::warn(session().id(), "lines of " + g.gnumeromesa + " not stamped: " + e.what());
        avisaFalha(g, "Erro ao alterar ncontrole ", e);
        return;
    }
    generator = std::to_string(numero);
}

void Tfgrupos::gerasenhaatendimento(std::int64_t tmesa) {
    Tgeral& g = geral();
    if (g.clientparam2.isEmpty() || !flagOn(g.clientparam2.text("param77"))) return;
    try {
        senhaatendimento = novaSenha(g.conexaousuarios, tmesa, flagOn(g.clientparam2.text("param105")),
                                     session().now().date, sorteio_);
        g.senhaatendimento = senhaatendimento;
    } catch (const std::exception& e) {
        console(std::string(" Erro ao gerar senha de atendimento: ") + e.what());
    }
}

std::int64_t Tfgrupos::pegasenhaatendimento(std::int64_t tmesa, std::int64_t numerovenda) {
    return senhaGuardada(geral().conexaousuarios, tmesa, numerovenda);
}

// ---- production tickets ----

printing::ResultadoProducao Tfgrupos::imprimeproducao(std::int64_t mesa, std::int64_t nitem,
                                                      const std::string& tproduzidos, std::int64_t numsecao,
                                                      std::int64_t ncontrole, bool cancelamento,
                                                      bool segundavia, bool entrega, bool comanda) {
    Tgeral& g = geral();
    printing::ParametrosProducao parametros;
    parametros.ticketUnico = flagOnTrimmed(g.clientparam2.text("mesaac13_1"));
    parametros.comAtendente = flagOnTrimmed(g.clientparam2.text("mesaac13_2"));
    parametros.caminhoProducao = g.clientparam2.text("caminhoimpressaomesaproducao");
    parametros.modeloProducao = g.clientparam2.text("modeloimpressoramesaproducao");
    parametros.mesaac18 = g.clientparam2.text("mesaac18");

    printing::ImpressaoProducao run(g.conexaousuarios, g.impressoras(), g.filaImpressao(), parametros,
                                    session().id());
    run.banco = g.bancoAtual();
    run.console = [this](const std::string& linha) { console(linha); };
    run.senha = [this](std::int64_t m) {
        std::int64_t guardada = pegasenhaatendimento(m, 0);
        if (guardada != 0)
            senhaatendimento = static_cast<int>(guardada);
        else
            gerasenhaatendimento(m);
        const int s = senhaatendimento;
        if (s != 0) linhasenhaatendimento = "S E N H A:  " + std::to_string(s);
        senhaatendimento = 0;
        return s;
    };
    const printing::PedidoProducao pedido{mesa,       tproduzidos, ncontrole, cancelamento,
                                          segundavia, entrega,     comanda};
    printing::ResultadoProducao r = run.imprime(pedido, nitem, numsecao, session().now());
    if (!r.construiu) return r;
    avisaFalhas(r.falhas, mesa, comanda);
    close();
    return r;
}

void Tfgrupos::avisaFalhas(const std::vector<printing::FalhaProducao>& falhas, std::int64_t mesa,
                           bool comanda) {
    if (falhas.empty()) return;
    // The waiter gets the sector and what happens next; the printer's own words are in the log.
    std::string texto = "<center><b>Pedido não impresso!</b></center>" +
                        html::escape((comanda ? "Comanda " : "Mesa ") + std::to_string(mesa)) + "<br>";
    for (const auto& f : falhas) {
        texto += "<br><b>" + html::escape(f.setor) + "</b>: ";
        if (!f.naFila)
            texto +=
                "a impressora deste setor não está configurada aqui. Avise o setor e chame o responsável.";
        else if (f.podeTerSaido)
            texto +=
                "a impressora parou no meio do pedido. Ele sai de novo como 2ª via assim que ela voltar; "
                "confirme com o setor e chame o responsável.";
        else
            texto +=
                "a impressora não respondeu. O pedido sai assim que ela voltar; confirme com o setor e "
                "chame o responsável.";
    }
    session().showMessage(Html{texto});
}

}  // namespace quorvel
