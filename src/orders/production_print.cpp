/*
 * Turns the ordered lines of one table or tab into print jobs, one per product group or a single
 * one for the whole run. Rows are selected first and split into text by group; only when some text
 * results are the table header and the service number fetched. Each group's text is then paired
 * with its printer, rendered twice (first print and second copy) and returned with the line
 * numbers it covers. All reads go through the one transaction given at construction, and nothing
 * is written, so the result holds only as long as the caller's lock does.
 */
#include "orders/production_print.h"

#include <map>

#include "orders/estado_linha.h"
#include "platform/format.h"
#include "platform/log.h"
#include "printing/corta_papel.h"
#include "printing/pos_printer.h"

namespace quorvel::orders {
using namespace printing;

namespace {
// Also names a group that has a printer of its own but a blank name, so this label does not prove
// that the operator's printer was used.
const char* const kImpressoraProducao = "impressora de produção";

}  // namespace

// The transaction and the port table are kept as references and must outlive this object; the
// parameters and the session name are its own.
MontaProducao::MontaProducao(db::Transaction& t, const PrinterPorts& ports, ParametrosProducao parametros,
                             std::string sessao)
    : t_(t), ports_(ports), parametros_(std::move(parametros)), sessao_(std::move(sessao)) {}

// A table without a header row gives a default header instead of an error. The waiter is
// left-joined, so a header whose waiter is unknown still yields its client data.
CabecalhoProducao MontaProducao::leCabecalho(std::int64_t mesa) {
    auto r = t_.select(
        "select fecorca.vendedor,  fecorca.cliente as cli_cod,  fecorca.nome as cli_nome,  fecorca.endereco "
        "as "
        "cli_endereco,  fecorca.cidade as cli_cidade,  fecorca.bairro as cli_bairro,  fecorca.uf as cli_uf,  "
        "fecorca.telefone1 as cli_telefone1,  fecorca.cnpj_cpf as cli_cnpj_cpf,  "
        "vendedor.nome,coalesce(mesaassociada,0) as mesaassociada from fecorca left join vendedor on "
        "vendedor.codigo=fecorca.vendedor where numero=?",
        {mesa});
    CabecalhoProducao cab;
    if (r.rows.empty()) return cab;
    // A column missing from the result is an error here, unlike in destinoDoGrupo, where it reads
    // as empty text. The returned reference points into `r` and must not outlive it.
    auto campo = [&](std::string_view nome) -> const db::Value& {
        int i = r.columnIndex(nome);
        if (i < 0) throw db::DbError("Column unknown: " + std::string(nome));
        return r.rows[0][static_cast<std::size_t>(i)];
    };
    cab.vendedor = campo("vendedor").asString();
    cab.nomeVendedor = campo("nome").asString();
    cab.mesaAssociada = campo("mesaassociada").asInteger();
    cab.cliCod = campo("cli_cod").asString();
    cab.cliNome = campo("cli_nome").asString();
    cab.cliEndereco = campo("cli_endereco").asString();
    cab.cliBairro = campo("cli_bairro").asString();
    cab.cliCidade = campo("cli_cidade").asString();
    cab.cliUf = campo("cli_uf").asString();
    cab.cliTelefone1 = campo("cli_telefone1").asString();
    return cab;
}

// Builds the query piece by piece. With `nitem` above 0 the section, the control number and the
// ticket state are all ignored: the line is found by its sequence, subject only to the production
// mark unless this is a reprint.
std::vector<ItemProducao> MontaProducao::itens(const PedidoProducao& pedido, std::int64_t nitem,
                                               std::int64_t numsecao) {
    std::string sql =
        "select coalesce(orcamento.sequencia,0) as "
        "sequencia,orcamento.codigo_produto,orcamento.codigoprincipal,"
        "orcamento.descricao,coalesce(vendedor,0) as vendedor,vendedor.nome as nomevendedor,"
        "coalesce(orcamento.ncontrole,0) as ncontrole,grupos.caminhoimpressaomesa,coalesce(grupos.grupo,0) "
        "as "
        "grupo,grupos.nome_grupo,orcamento.texto_servico,orcamento.quantidade from orcamento "
        "left join produtos on produtos.codigo=orcamento.codigoprincipal "
        "left join secoes on secoes.codigo=produtos.secao "
        "left join grupos on grupos.grupo=produtos.grupo "
        "left join vendedor on vendedor.codigo=orcamento.vendedor ";
    // Parameters are positional, so each one must be appended in the same order as its condition
    // enters the SQL. Table 12, section 2 and control number 40 on a normal send give 12, the
    // production mark, 2, 40; moving one block without its parameter would bind values to the
    // wrong conditions.
    std::vector<db::Param> params{pedido.mesa};
    sql += "where orcamento.numero=?";
    if (nitem > 0) {
        sql += " and orcamento.sequencia=?";
        params.emplace_back(nitem);
    }
    // A copy asked again is the ticket as it went: its lines, made since or not.
    if (!pedido.reimpressao) {
        sql += " and " + linha_sql::marcaDeProducao();
        params.emplace_back(pedido.tproduzidos);
    }
    if (nitem > 0) {
        sql += " order by orcamento.ncontrole,orcamento.sequencia";
    } else {
        if (numsecao > 0) {
            // A product without a section counts as section 99, so asking for 99 also returns
            // those lines.
            sql += " and coalesce(secoes.codigo,99)=? ";
            params.emplace_back(numsecao);
        }
        // Without a control number no ticket-state filter applies, and lines already on a ticket
        // are returned too. A cancellation with one also takes its lines whether or not a ticket
        // has them.
        if (pedido.ncontrole > 0) {
            sql += " and " + linha_sql::doEnvio() + " ";
            params.emplace_back(pedido.ncontrole);
            // A send takes only lines no ticket has taken yet: sending a control number again
            // after some of its tickets went out prints only the rest. A copy takes exactly those.
            if (pedido.reimpressao)
                sql += " and " + linha_sql::comTicket() + " ";
            else if (!pedido.cancelamento)
                sql += " and " + linha_sql::semTicket() + " ";
        }
        // A single ticket follows the order in which lines were entered; otherwise lines of the
        // same printer and group come out together, by sequence within the group.
        sql += parametros_.ticketUnico
                   ? " order by orcamento.sequencia"
                   : " order by grupos.caminhoimpressaomesa,produtos.grupo,orcamento.sequencia";
    }
    auto r = t_.select(sql, params);
    // Columns are resolved once before the loop, so a missing one throws even when the query
    // returned no rows.
    auto col = [&](std::string_view nome) {
        int i = r.columnIndex(nome);
        if (i < 0) throw db::DbError("Column unknown: " + std::string(nome));
        return static_cast<std::size_t>(i);
    };
    const auto cSeq = col("sequencia"), cNc = col("ncontrole"), cGrupo = col("grupo"),
               cDesc = col("descricao"), cVend = col("vendedor"), cNome = col("nomevendedor"),
               cTexto = col("texto_servico"), cQtd = col("quantidade");
    std::vector<ItemProducao> itens;
    for (const auto& row : r.rows) {
        ItemProducao it;
        it.sequencia = row[cSeq].asInteger();
        it.ncontrole = row[cNc].asInteger();
        it.grupo = row[cGrupo].asInteger();
        it.descricao = row[cDesc].asString();
        it.vendedor = row[cVend].asString();
        it.nomeVendedor = row[cNome].asString();
        it.textoServico = row[cTexto].asString();
        it.quantidade = row[cQtd].asFixed();
        itens.push_back(std::move(it));
    }
    return itens;
}

// An empty Destino is a valid answer, given for a single ticket or an unknown group: ticket() then
// fills in the operator's printer. `cabecalho` stays unset in that case, which differs from a
// group found with a blank name.
MontaProducao::Destino MontaProducao::destinoDoGrupo(std::int64_t grupo) {
    Destino d;
    if (parametros_.ticketUnico) return d;
    auto r = t_.select(
        "select grupo,nome_grupo,caminhoimpressaomesa,modeloimpressora from grupos where grupo=?", {grupo});
    if (r.rows.empty()) return d;
    auto valor = [&](std::string_view nome) {
        int i = r.columnIndex(nome);
        return i < 0 ? std::string() : r.rows[0][static_cast<std::size_t>(i)].asString();
    };
    d.cabecalho = valor("nome_grupo");
    d.setor = trim(*d.cabecalho);
    d.caminho = trim(valor("caminhoimpressaomesa"));
    d.modelo = trim(valor("modeloimpressora"));
    return d;
}

std::vector<TicketProducao> MontaProducao::monta(const PedidoProducao& pedidoDado, std::int64_t nitem,
                                                 std::int64_t numsecao, DateTime agora,
                                                 const std::function<int()>& senha) {
    // Works on a copy because the production mark is trimmed before it is compared in the query.
    PedidoProducao pedido = pedidoDado;
    pedido.tproduzidos = trim(pedido.tproduzidos);
    const std::vector<ItemProducao> linhas = itens(pedido, nitem, numsecao);
    const TextosPorGrupo textos = separaPorGrupo(linhas, parametros_.ticketUnico, parametros_.comAtendente);
    std::vector<TicketProducao> out;
    if (textos.empty()) return out;

    CabecalhoProducao cab = leCabecalho(pedido.mesa);
    // Asked once per run, after the empty check, so every ticket and its second copy carry the
    // same number and time.
    cab.senha = senha();
    cab.agora = agora;
    const std::vector<std::string> cabecalho = cabecalhoProducao(pedido, cab);
    PedidoProducao copia = pedido;
    copia.segundavia = true;
    const std::vector<std::string> cabecalhoSegundaVia = cabecalhoProducao(copia, cab);

    // The lines of each ticket, filed as separaPorGrupo files their text.
    std::map<std::int64_t, std::vector<std::int64_t>> sequencias;
    std::vector<std::int64_t> semSlot;
    for (const ItemProducao& it : linhas) {
        if (parametros_.ticketUnico)
            sequencias[1].push_back(it.sequencia);
        else if (it.grupo >= kPrimeiroSlot && it.grupo <= kUltimoSlot)
            sequencias[it.grupo].push_back(it.sequencia);
        else
            semSlot.push_back(it.sequencia);
    }
    for (const auto& [codigo, texto] : textos.slots)
        out.push_back(ticket(destinoDoGrupo(codigo), cabecalho, cabecalhoSegundaVia, texto,
                             std::move(sequencias[codigo]), pedido));
    if (!textos.foraDaFaixa.empty()) {
        // Groups without a slot still reach a printer: the operator's production printer.
        log::warn(sessao_, "production lines of table " + std::to_string(pedido.mesa) +
                               " with a group code outside 0 to 300 go to the production printer");
        // No group is looked up, so these lines share one ticket without a group heading.
        out.push_back(ticket(Destino{}, cabecalho, cabecalhoSegundaVia, textos.foraDaFaixa,
                             std::move(semSlot), pedido));
    }
    return out;
}

TicketProducao MontaProducao::ticket(Destino destino, const std::vector<std::string>& cabecalho,
                                     const std::vector<std::string>& cabecalhoSegundaVia,
                                     const std::vector<std::string>& texto,
                                     std::vector<std::int64_t> sequencias, const PedidoProducao& pedido) {
    // Each fallback is independent: a group with its own path but no model prints on its own
    // printer with the operator's model.
    if (destino.caminho.empty()) destino.caminho = trim(parametros_.caminhoProducao);
    if (destino.modelo.empty()) destino.modelo = trim(parametros_.modeloProducao);
    if (destino.setor.empty()) destino.setor = kImpressoraProducao;
    TicketProducao t;
    t.setor = destino.setor;
    t.caminho = destino.caminho;
    // Filled before the early returns, so the caller knows the lines even of a ticket that has no
    // job.
    t.sequencias = std::move(sequencias);
    // A house without a printer for it: the ticket is left out on purpose.
    if (destino.caminho.empty()) return t;
    // A station that reads its orders off a display: no paper, and so no port to resolve.
    if (auto it = parametros_.soTela.find(upper(destino.caminho)); it != parametros_.soTela.end()) {
        t.soTela = it->second;
        return t;
    }
    const auto corpo = corpoDoTicket(destino.cabecalho, texto, pedido.cancelamento);
    // Table 12 with sector Bar gives "Mesa 12, Bar". The suffix appears only when the order itself
    // is a second copy, not for the spare copy rendered below.
    const std::string rotulo = (pedido.comanda ? "Comanda " : "Mesa ") + std::to_string(pedido.mesa) + ", " +
                               destino.setor + (pedido.segundavia ? " (2ª via)" : "");
    PosPrinter impressora(ports_);
    impressora.setSessao(sessao_);
    impressora.setPorta(destino.caminho);
    impressora.setModelo(Modelo::ppTexto);
    impressora.setModelo(modeloDoTexto(destino.modelo));
    const std::string corte = parametros_.cortaPapel ? sequenciaDeCorte("DARUMA") : std::string();
    // Caught per ticket, so one bad port does not stop the others from being built. The job is
    // assigned only after both renderings succeed, so a failure leaves it empty with the reason in
    // `erro`.
    try {
        PrintJob job = impressora.trabalho(textoDoTicket(cabecalho, corpo), corte, rotulo);
        // The second copy is rendered now, while header, port and model are at hand, so a later
        // try needs no database read. The cut is appended by hand because renderizar receives only
        // the text.
        job.bytesSegundaVia = impressora.renderizar(textoDoTicket(cabecalhoSegundaVia, corpo)) + corte;
        t.job = std::move(job);
    } catch (const std::exception& e) {
        // A port that can never work as configured (an unmapped name): nothing to queue.
        t.erro = e.what();
    }
    return t;
}

}  // namespace quorvel::orders
