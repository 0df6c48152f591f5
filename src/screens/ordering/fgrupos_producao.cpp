// The production tickets of a send: one per product group (or one for all), on each group's
// printer, with the failures told to the waiter and queued for another try.
#include <optional>

#include "platform/format.h"
#include "platform/log.h"
#include "printing/corta_papel.h"
#include "printing/production_ticket.h"
#include "screens/ordering/fgrupos.h"
#include "session/model.h"
#include "session/params.h"
#include "session/routines.h"
#include "session/tgeral.h"

namespace quorvel {

// Builds the tickets in stages: header data, service number, order lines, grouping, then one print
// per group. Failures are collected along the way and told once at the end. A database error in
// any of these queries leaves the method at once, before the lines are marked.
void Tfgrupos::imprimeproducao(std::int64_t mesa, std::int64_t nitem, const std::string& tproduzidos,
                               std::int64_t numsecao, std::int64_t ncontrole, bool cancelamento,
                               bool segundavia, bool entrega, bool comanda) {
    Tgeral& g = geral();
    const bool ticketUnico = flagOnTrimmed(g.clientparam2.text("mesaac13_1"));
    const bool comAtendente = flagOnTrimmed(g.clientparam2.text("mesaac13_2"));
    const printing::PedidoProducao pedido{mesa,       trim(tproduzidos), ncontrole, cancelamento,
                                          segundavia, entrega,           comanda};
    const std::string m = std::to_string(mesa);

    printing::CabecalhoProducao cab;
    g.sqlvendedor.close();
    // The left join keeps the header row even when its waiter is missing from vendedor, so the
    // customer data still reaches the ticket.
    g.sqlvendedor.setSql(
        "select fecorca.vendedor,  fecorca.cliente as cli_cod,  fecorca.nome as cli_nome,  fecorca.endereco "
        "as "
        "cli_endereco,  fecorca.cidade as cli_cidade,  fecorca.bairro as cli_bairro,  fecorca.uf as cli_uf,  "
        "fecorca.telefone1 as cli_telefone1,  fecorca.cnpj_cpf as cli_cnpj_cpf,  "
        "vendedor.nome,coalesce(mesaassociada,"
        "0) as mesaassociada from fecorca left join vendedor on vendedor.codigo=fecorca.vendedor where "
        "numero=" +
        m);
    g.sqlvendedor.open();
    cab.vendedor = g.sqlvendedor.text("vendedor");
    cab.nomeVendedor = g.sqlvendedor.text("nome");
    cab.mesaAssociada = g.sqlvendedor.field("mesaassociada").asInteger();
    cab.cliCod = g.sqlvendedor.text("cli_cod");
    cab.cliNome = g.sqlvendedor.text("cli_nome");
    cab.cliEndereco = g.sqlvendedor.text("cli_endereco");
    cab.cliBairro = g.sqlvendedor.text("cli_bairro");
    cab.cliCidade = g.sqlvendedor.text("cli_cidade");
    cab.cliUf = g.sqlvendedor.text("cli_uf");
    cab.cliTelefone1 = g.sqlvendedor.text("cli_telefone1");
    memocabecalho.clear();
    memoitens.clear();

    // A number already stored for the table is reused, so later tickets carry the same one. A new
    // one is generated only when the lookup gives 0; the second argument is 0 because no sale is
    // being looked up here.
    std::int64_t senha = pegasenhaatendimento(mesa, 0);
    if (senha != 0)
        senhaatendimento = static_cast<int>(senha);
    else
        gerasenhaatendimento(mesa);
    cab.senha = senhaatendimento;
    if (senhaatendimento != 0) linhasenhaatendimento = "S E N H A:  " + std::to_string(senhaatendimento);
    // Cleared once copied into the header data, so the next call cannot print this table's number
    // if generation is off or fails.
    senhaatendimento = 0;
    cab.agora = session().now();
    // The header text is built once and shared by every ticket below; only the body changes per
    // group.
    memocabecalho = printing::cabecalhoProducao(pedido, cab);
    g.sqlvendedor.close();

    // Left joins keep a line whose product, section or group is missing. Such a line comes back
    // with group 0 instead of vanishing from the tickets.
    std::string sql =
        "select coalesce(orcamento.sequencia,0) as "
        "sequencia,orcamento.codigo_produto,orcamento.codigoprincipal,"
        "orcamento.descricao,coalesce(vendedor,0) as vendedor,vendedor.nome as "
        "nomevendedor,coalesce(orcamento."
        "ncontrole,0) as ncontrole,grupos.caminhoimpressaomesa,coalesce(grupos.grupo,0) as "
        "grupo,grupos.nome_grupo,"
        "orcamento.texto_servico,orcamento.quantidade from orcamento "
        "left join produtos on produtos.codigo=orcamento.codigoprincipal "
        "left join secoes on secoes.codigo=produtos.secao "
        "left join grupos on grupos.grupo=produtos.grupo "
        "left join vendedor on vendedor.codigo=orcamento.vendedor ";
    const std::string produziu =
        " and coalesce(orcamento.produziu," + quoted("") + ")=" + quoted(pedido.tproduzidos);
    // A positive nitem selects that single line, and numsecao and ncontrole are then ignored.
    // Otherwise each of those two narrows the selection only when above 0, so passing 0 for both
    // takes every line of the table in the requested produced state.
    if (nitem > 0) {
        sql += "where orcamento.numero=" + m + " and orcamento.sequencia=" + std::to_string(nitem) +
               produziu + " order by orcamento.ncontrole,orcamento.sequencia";
    } else {
        sql += "where orcamento.numero=" + m + produziu;
        // A product without a section counts as section 99, so asking for 99 also brings those
        // lines.
        if (numsecao > 0) sql += " and coalesce(secoes.codigo,99)=" + std::to_string(numsecao) + " ";
        if (ncontrole > 0) sql += " and coalesce(orcamento.ncontrole,0)=" + std::to_string(ncontrole) + " ";
        // A single ticket follows the order of entry. Separate tickets are sorted by printer path
        // and group first, with the order of entry kept inside each group.
        sql += ticketUnico ? " order by orcamento.sequencia"
                           : " order by grupos.caminhoimpressaomesa,produtos.grupo,orcamento.sequencia";
    }
    g.sqlitens.close();
    g.sqlitens.setSql(sql);
    g.sqlitens.open();
    std::vector<printing::ItemProducao> itens;
    for (; !g.sqlitens.eof(); g.sqlitens.next()) {
        printing::ItemProducao it;
        it.sequencia = g.sqlitens.field("sequencia").asInteger();
        it.ncontrole = g.sqlitens.field("ncontrole").asInteger();
        it.grupo = g.sqlitens.field("grupo").asInteger();
        it.descricao = g.sqlitens.text("descricao");
        it.vendedor = g.sqlitens.text("vendedor");
        it.nomeVendedor = g.sqlitens.text("nomevendedor");
        it.textoServico = g.sqlitens.text("texto_servico");
        it.quantidade = g.sqlitens.field("quantidade").asFixed();
        itens.push_back(std::move(it));
    }
    g.sqlitens.close();

    const printing::TextosPorGrupo textos = printing::separaPorGrupo(itens, ticketUnico, comAtendente);
    // Nothing to print returns before the update at the end, so no line is marked as printed, and
    // the form is not closed from here.
    if (textos.empty()) return;

    std::vector<Falha> falhas;
    for (const auto& [codigo, texto] : textos.slots) {
        std::string caminho, modelo;
        std::optional<std::string> setor;
        // With one ticket for all there is no group to look up: sector, path and model stay empty,
        // and imprimeTicket falls back to the general production printer. The same happens to the
        // path and model when the group row is not found.
        if (!ticketUnico) {
            g.sqldiversos.close();
            g.sqldiversos.setSql(
                "select grupo,nome_grupo,caminhoimpressaomesa,modeloimpressora from grupos where grupo=" +
                std::to_string(codigo));
            g.sqldiversos.open();
            if (!g.sqldiversos.isEmpty()) {
                setor = g.sqldiversos.text("nome_grupo");
                caminho = trim(g.sqldiversos.text("caminhoimpressaomesa"));
                modelo = trim(g.sqldiversos.text("modeloimpressora"));
            }
            g.sqldiversos.close();
        }
        memoitens = printing::corpoDoTicket(setor, texto, cancelamento);
        // The sector name passed here labels failures for the waiter, so a missing or blank group
        // name is replaced by a general description.
        imprimeTicket(printing::textoDoTicket(memocabecalho, memoitens), caminho, modelo,
                      setor && !trim(*setor).empty() ? *setor : "impressora de produção", mesa, comanda,
                      falhas);
    }
    if (!textos.foraDaFaixa.empty()) {
        // Groups without a slot still reach a printer: the operator's production printer.
        log::warn(session().id(), "production lines of table " + m +
                                      " with a group code outside 0 to 300 "
                                      "printed on the production printer");
        memoitens = printing::corpoDoTicket(std::nullopt, textos.foraDaFaixa, cancelamento);
        imprimeTicket(printing::textoDoTicket(memocabecalho, memoitens), "", "", "impressora de produção",
                      mesa, comanda, falhas);
    }

    // The mark follows the way the lines were chosen: by sequence for a single item, otherwise by
    // control number. With neither given, no line is marked.
    if (nitem > 0)
        g.executaSql("update orcamento set imprimiuproducao=" + quoted(model::kSim) +
                     " where sequencia=" + std::to_string(nitem) + " and numero=" + m);
    else if (ncontrole > 0)
        g.executaSql("update orcamento set imprimiuproducao=" + quoted(model::kSim) +
                     " where ncontrole=" + std::to_string(ncontrole) + " and numero=" + m);
    avisaFalhas(falhas, mesa, comanda);
    close();
}

// Exceptions from the printer are caught here and added to falhas, so one printer that is off does
// not keep the remaining groups from printing.
void Tfgrupos::imprimeTicket(const std::string& texto, std::string caminho, std::string modelo,
                             const std::string& setor, std::int64_t mesa, bool comanda,
                             std::vector<Falha>& falhas) {
    Tgeral& g = geral();
    // Path and model fall back separately: a group with its own path but no model prints on its
    // own printer using the general model.
    if (trim(caminho).empty()) caminho = trim(g.clientparam2.text("caminhoimpressaomesaproducao"));
    if (trim(modelo).empty()) modelo = trim(g.clientparam2.text("modeloimpressoramesaproducao"));
    if (caminho.empty()) return;  // no printer configured for it: the ticket is left out

    printing::PosPrinter impressora = g.novaImpressora();
    bool impresso = false;
    try {
        impressora.setPorta(caminho);
        impressora.Ativar();
        impressora.setModelo(printing::Modelo::ppTexto);
        impressora.setModelo(printing::modeloDoTexto(modelo));
        impressora.Imprimir(texto, false, true, true, 1);
        // Set between the print and the cut, so the handler can tell a ticket that never came out
        // from one that only was not cut.
        impresso = true;
        console(" Imprimiu");
        g.CortaPapel("DARUMA", caminho);
    } catch (const std::exception& e) {
        console(std::string(" Erro ao imprimir ítem: ") + e.what());
        // Only the cut went wrong: the ticket is out, and printing it again would double it.
        if (impresso) return;
        // Starts as not queued and changes only after enqueue returns, so a failure in the queue
        // still reaches the waiter as one that will not be retried.
        Falha f{setor, e.what(), false};
        std::string rotulo = (comanda ? "Comanda " : "Mesa ") + std::to_string(mesa) + ", " + setor;
        // The cut commands are stored with the job only when mesaac18 turns cutting on; otherwise
        // the queued job carries none.
        std::string corte = printing::corteLigado(g.clientparam2.text("mesaac18"))
                                ? printing::sequenciaDeCorte("DARUMA")
                                : std::string();
        try {
            // The failure may have come from setPorta or Ativar, before the model was chosen, so
            // it is set again before the job is built.
            impressora.setModelo(printing::modeloDoTexto(modelo));
            g.filaImpressao().enqueue(impressora.trabalho(texto, corte, rotulo));
            f.naFila = true;
        } catch (const std::exception& q) {
            log::warn(session().id(), "production ticket not queued (" + rotulo + "): " + q.what());
        }
        falhas.push_back(std::move(f));
    }
}

// Shows one message for all failures, with names and error texts escaped because they go into
// markup. The promise of another try appears only if every ticket was queued: with two failures
// and one queued, the waiter is told to warn the sector instead.
void Tfgrupos::avisaFalhas(const std::vector<Falha>& falhas, std::int64_t mesa, bool comanda) {
    if (falhas.empty()) return;
    std::string texto = "<center><b>Pedido não impresso!</b></center>" +
                        html::escape((comanda ? "Comanda " : "Mesa ") + std::to_string(mesa)) + "<br>";
    bool todasNaFila = true;
    for (const Falha& f : falhas) {
        texto += "<br><b>" + html::escape(f.setor) + "</b>: " + html::escape(f.erro);
        todasNaFila = todasNaFila && f.naFila;
    }
    texto += todasNaFila
                 ? "<br><br>A impressão será tentada de novo nos próximos minutos. Confirme com o setor."
                 : "<br><br>Avise o setor e verifique a impressora.";
    session().showMessage(Html{texto});
}

}  // namespace quorvel
