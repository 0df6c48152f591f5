/*
 * Turns the ordered lines of one table or tab into production tickets and passes them to printers
 * through the print queue. imprime reads the header and the lines, has them grouped into texts and
 * hands each group's ticket to imprimeTicket, which renders it, registers it in the queue, marks
 * its lines in orcamento and only then tries to print. Text and line numbers travel together in a
 * Ticket, so the marks fall on the lines it shows. Printer trouble ends up in ResultadoProducao,
 * while a database error is thrown and stops the tickets still to come.
 */
#include "printing/production_print.h"

#include "platform/db/transaction.h"
#include "platform/format.h"
#include "platform/log.h"
#include "printing/corta_papel.h"
#include "printing/port_connection.h"
#include "printing/pos_printer.h"

namespace quorvel::printing {
namespace {
// The back office's yes mark: a line whose ticket went to the print queue.
constexpr const char* kSim = "SIM";
const char* const kImpressoraProducao = "impressora de produção";

}  // namespace

// conexao, ports and fila are kept as references and must outlive this object; parametros and
// sessao are its own copies.
ImpressaoProducao::ImpressaoProducao(db::Connection& conexao, const PrinterPorts& ports, PrintQueue& fila,
                                     ParametrosProducao parametros, std::string sessao)
    : conexao_(conexao),
      ports_(ports),
      fila_(fila),
      parametros_(std::move(parametros)),
      sessao_(std::move(sessao)) {}

void ImpressaoProducao::escreve(const std::string& linha) const {
    if (console) console(linha);
}

CabecalhoProducao ImpressaoProducao::leCabecalho(std::int64_t mesa) {
    db::Connection& c = conexao_;
    // The left join keeps the header when its waiter code matches no vendedor row. The client's
    // columns carry cli_ aliases, so that plain nome is the waiter's name.
    auto r = c.select(
        "select fecorca.vendedor,  fecorca.cliente as cli_cod,  fecorca.nome as cli_nome,  fecorca.endereco "
        "as "
        "cli_endereco,  fecorca.cidade as cli_cidade,  fecorca.bairro as cli_bairro,  fecorca.uf as cli_uf,  "
        "fecorca.telefone1 as cli_telefone1,  fecorca.cnpj_cpf as cli_cnpj_cpf,  "
        "vendedor.nome,coalesce(mesaassociada,0) as mesaassociada from fecorca left join vendedor on "
        "vendedor.codigo=fecorca.vendedor where numero=?",
        {mesa});
    CabecalhoProducao cab;
    if (r.rows.empty()) return cab;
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

// Builds the query piece by piece: each added condition pushes its parameter at once, so params
// stays in the order of the question marks. The order by has to come after the optional
// conditions.
std::vector<ItemProducao> ImpressaoProducao::leItens(const PedidoProducao& pedido, std::int64_t nitem,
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
    std::vector<db::Param> params{pedido.mesa};
    sql += "where orcamento.numero=?";
    // Asked for by its sequence, a line skips the section, control number and SIM tests below, so
    // one already marked can be printed again.
    if (nitem > 0) {
        sql += " and orcamento.sequencia=?";
        params.emplace_back(nitem);
    }
    sql += " and coalesce(orcamento.produziu,'')=cast(? as varchar(20))";
    params.emplace_back(pedido.tproduzidos);
    if (nitem > 0) {
        sql += " order by orcamento.ncontrole,orcamento.sequencia";
    } else {
        if (numsecao > 0) {
            // Lines whose product has no section count as section 99, so asking for 99 returns
            // them along with the lines of a real section 99.
            sql += " and coalesce(secoes.codigo,99)=? ";
            params.emplace_back(numsecao);
        }
        if (pedido.ncontrole > 0) {
            sql += " and coalesce(orcamento.ncontrole,0)=? ";
            params.emplace_back(pedido.ncontrole);
            // A send takes only lines no ticket has taken yet: sending a control number again
            // after some of its tickets went out prints only the rest.
            if (!pedido.cancelamento) {
                // A null compared with SIM is not true in SQL, so without the coalesce the lines
                // never marked, the very ones a send looks for, would be left out.
                sql += " and coalesce(orcamento.imprimiuproducao,'')<>cast(? as varchar(3)) ";
                params.emplace_back(std::string(kSim));
            }
        }
        // separaPorGrupo writes a Nr. Pedido line at every change of group, so a group's lines
        // have to arrive together; the single ticket has no such lines and simply follows the
        // sequence.
        sql += parametros_.ticketUnico
                   ? " order by orcamento.sequencia"
                   : " order by grupos.caminhoimpressaomesa,produtos.grupo,orcamento.sequencia";
    }
    auto r = conexao_.select(sql, params);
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

// A Destino left blank, for the single ticket or for a group without a row, is filled in by
// imprimeTicket with the operator's production printer.
ImpressaoProducao::Destino ImpressaoProducao::destinoDoGrupo(std::int64_t grupo) {
    Destino d;
    if (parametros_.ticketUnico) return d;
    auto r = conexao_.select(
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

ResultadoProducao ImpressaoProducao::imprime(const PedidoProducao& pedidoDado, std::int64_t nitem,
                                             std::int64_t numsecao, DateTime agora) {
    PedidoProducao pedido = pedidoDado;
    // Trimmed once here because the same text is a query parameter in leItens and is compared with
    // the yes mark in cabecalhoProducao, where a trailing blank would choose another title.
    pedido.tproduzidos = trim(pedido.tproduzidos);
    CabecalhoProducao cab = leCabecalho(pedido.mesa);
    // Asked for once per run, so that its tickets and their second copies carry the same number.
    cab.senha = senha ? senha(pedido.mesa) : 0;
    cab.agora = agora;
    const std::vector<std::string> cabecalho = cabecalhoProducao(pedido, cab);
    // The second copy's header is built now too, so that a later try needs nothing more from the
    // database.
    PedidoProducao copia = pedido;
    copia.segundavia = true;
    const std::vector<std::string> cabecalhoSegundaVia = cabecalhoProducao(copia, cab);

    const std::vector<ItemProducao> itens = leItens(pedido, nitem, numsecao);
    const TextosPorGrupo textos = separaPorGrupo(itens, parametros_.ticketUnico, parametros_.comAtendente);
    ResultadoProducao r;
    if (textos.empty()) return r;
    r.construiu = true;

    // The lines of each ticket, filed as separaPorGrupo files their text.
    std::map<std::int64_t, std::vector<std::int64_t>> sequencias;
    std::vector<std::int64_t> semSlot;
    for (const ItemProducao& it : itens) {
        if (parametros_.ticketUnico)
            sequencias[1].push_back(it.sequencia);
        else if (it.grupo >= kPrimeiroSlot && it.grupo <= kUltimoSlot)
            sequencias[it.grupo].push_back(it.sequencia);
        else
            semSlot.push_back(it.sequencia);
    }
    auto ticket = [&](const std::optional<std::string>& setor, const std::vector<std::string>& texto,
                      std::vector<std::int64_t> linhas) {
        auto corpo = corpoDoTicket(setor, texto, pedido.cancelamento);
        return Ticket{textoDoTicket(cabecalho, corpo), textoDoTicket(cabecalhoSegundaVia, corpo),
                      std::move(linhas)};
    };
    for (const auto& [codigo, texto] : textos.slots) {
        Destino destino = destinoDoGrupo(codigo);
        // Built before the next call moves destino away, since the heading is read from it.
        const Ticket t = ticket(destino.cabecalho, texto, sequencias[codigo]);
        imprimeTicket(t, std::move(destino), pedido, nitem, r);
    }
    if (!textos.foraDaFaixa.empty()) {
        // Groups without a slot still reach a printer: the operator's production printer.
        log::warn(sessao_, "production lines of table " + std::to_string(pedido.mesa) +
                               " with a group code outside 0 to 300 printed on the production printer");
        imprimeTicket(ticket(std::nullopt, textos.foraDaFaixa, semSlot), Destino{}, pedido, nitem, r);
    }
    return r;
}

// Tells whether the caller may print the ticket: true when its lines were marked here or nothing
// had to be marked, false when the update found no line still unmarked.
bool ImpressaoProducao::marcaImpressas(const PedidoProducao& pedido, std::int64_t nitem,
                                       const std::vector<std::int64_t>& sequencias) {
    // A whole-table cancellation marks nothing: its lines are deleted next.
    if (nitem <= 0 && (pedido.ncontrole <= 0 || sequencias.empty())) return true;
    bool nosso = false;
    db::unitOfWork(conexao_, [&](db::Transaction& t) {
        // Under the header's lock, so that two waiters sending the same table take turns here.
        t.select("select numero from fecorca where numero=? with lock", {pedido.mesa});
        // One line asked for by number is marked without looking at its old mark, so a reprint is
        // not mistaken for another waiter's claim.
        if (nitem > 0) {
            t.execute("update orcamento set imprimiuproducao=? where sequencia=? and numero=?",
                      {std::string(kSim), nitem, pedido.mesa});
            nosso = true;
            return;
        }
        // The mark is also the claim: when another waiter's send of the same lines marked them
        // first, this one touches no row and leaves the ticket to it.
        std::string sql =
            "update orcamento set imprimiuproducao=? where ncontrole=? and numero=? and "
            "coalesce(imprimiuproducao,'')<>? and sequencia in (";
        std::vector<db::Param> params{std::string(kSim), pedido.ncontrole, pedido.mesa, std::string(kSim)};
        // One placeholder per line: sequences 4, 5 and 9 give (?,?,?), their numbers pushed after
        // the four fixed parameters. The list cannot be empty here, as the first test has already
        // returned in that case.
        for (std::size_t i = 0; i < sequencias.size(); ++i) {
            sql += i == 0 ? "?" : ",?";
            params.emplace_back(sequencias[i]);
        }
        nosso = t.execute(sql + ")", params) > 0;
    });
    return nosso;
}

void ImpressaoProducao::imprimeTicket(const Ticket& ticket, Destino destino, const PedidoProducao& pedido,
                                      std::int64_t nitem, ResultadoProducao& r) {
    // Path, model and name fall back one by one: a group Cozinha without a path goes to the
    // production printer but is still reported as Cozinha.
    if (destino.caminho.empty()) destino.caminho = trim(parametros_.caminhoProducao);
    if (destino.modelo.empty()) destino.modelo = trim(parametros_.modeloProducao);
    if (destino.setor.empty()) destino.setor = kImpressoraProducao;
    if (destino.caminho.empty()) {
        // A house without a printer for it: the ticket is left out on purpose, its lines count
        // as printed.
        fila_.avisaUmaVez("production ticket of " + destino.setor +
                          " left out: neither the group nor the operator has a printer path");
        marcaImpressas(pedido, nitem, ticket.sequencias);
        return;
    }
    const std::string rotulo =
        (pedido.comanda ? "Comanda " : "Mesa ") + std::to_string(pedido.mesa) + ", " + destino.setor;
    PosPrinter impressora(ports_);
    impressora.setSessao(sessao_);
    impressora.setPorta(destino.caminho);
    impressora.setModelo(Modelo::ppTexto);
    impressora.setModelo(modeloDoTexto(destino.modelo));
    const std::string corte = corteLigado(parametros_.mesaac18) ? sequenciaDeCorte("DARUMA") : std::string();
    PrintJob job;
    try {
        job = impressora.trabalho(ticket.texto, corte, rotulo);
        job.bytesSegundaVia = impressora.renderizar(ticket.segundaVia) + corte;
        job.mesa = banco.empty() ? std::string() : banco + "|" + std::to_string(pedido.mesa);
    } catch (const std::exception& e) {
        // A port that can never work as configured (an unmapped name): nothing to queue.
        escreve(std::string(" Erro ao imprimir ítem: ") + e.what());
        log::warn(sessao_, "production ticket not printed (" + rotulo + "): " + e.what());
        // Marked although nothing was printed, so that the next send does not pick the lines up
        // again; naFila false tells the caller that the queue holds no ticket to retry.
        marcaImpressas(pedido, nitem, ticket.sequencias);
        r.falhas.push_back(FalhaProducao{destino.setor, e.what(), false, false});
        return;
    }
    // Registered before the lines are marked: in the reverse order, a failure here would leave
    // lines marked SIM with no ticket to print them.
    const std::size_t id = fila_.registra(std::move(job));
    bool nosso = false;
    try {
        nosso = marcaImpressas(pedido, nitem, ticket.sequencias);
    } catch (...) {
        // Left in the queue, the ticket could be printed while its lines stay unmarked, and the
        // next send would print them a second time.
        fila_.descarta(id);
        throw;
    }
    if (!nosso) {
        // The other send's ticket covers these lines, so keeping this job would print them twice.
        fila_.descarta(id);
        log::debug(sessao_, "production ticket " + rotulo + " taken by another send");
        return;
    }
    const Tentativa t = fila_.tentaAgora(id);
    if (t.impresso) {
        escreve(" Imprimiu");
        r.setores.emplace_back(destino.setor, static_cast<int>(ticket.sequencias.size()));
        return;
    }
    escreve(std::string(" Erro ao imprimir ítem: ") + t.erro);
    r.falhas.push_back(FalhaProducao{destino.setor, t.erro, true, t.podeTerSaido});
}

}  // namespace quorvel::printing
