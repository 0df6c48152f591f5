#pragma once
// What the kitchen and the bar receive follows what the database decided. Each operation here is
// one unit of work: it locks the table's header, reads the rows the ticket reports under that
// lock, writes its changes, hands the tickets to the outbox as prepared, and commits; only then
// are the tickets confirmed and printed. A unit of work that rolls back or loses a race prints
// nothing; one whose commit answer is lost leaves its tickets for the outbox to check against
// the database.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "orders/envios.h"
#include "orders/linhas.h"
#include "orders/mesa.h"
#include "orders/numeros.h"
#include "orders/production_print.h"
#include "orders/tempos.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "printing/port.h"
#include "printing/print_queue.h"

namespace quorvel::orders {

// What the operator may do to what was ordered (param2.mesaac05, mesaac07).
struct Permissoes {
    bool excluirItem = false;
    bool cancelar = false;
};

// Where a production operation runs and with which of the operator's parameters.
struct ContextoProducao {
    db::Connection& conexao;
    Permissoes permissoes;
    const printing::PrinterPorts& portas;
    printing::PrintQueue& fila;
    ParametrosProducao parametros;
    RegraSenha senha;
    std::string host;  // the database, as the outbox's witness names it
    std::string path;
    std::string sessao;  // for the log
    std::mt19937& sorteio;
    // A line for the browser's console ("Imprimiu", "Erro ao imprimir ítem: ..."); may be empty.
    std::function<void(const std::string&)> console;
    // Told inside a unit of work, under the header's lock, that lines of table `mesa` are about to
    // be deleted (line `sequencia`, or all when 0); answers what to do once the unit committed.
    // May be empty, and so may its answer.
    std::function<std::function<void()>(db::Transaction&, std::int64_t mesa, std::int64_t sequencia)>
        antesDeApagar;
    // Where a send is remembered with its waiter (`vendedor`, vendedor.codigo); may be null.
    UltimosEnvios* envios = nullptr;
    std::int64_t vendedor = 0;
    // The products sold out count: a deletion or a cancellation gives back what its lines took.
    bool esgotados = false;
    // Courses (orders/tempos.h); null when they are off.
    const Tempos* tempos = nullptr;
};

// The send could not take its control number (the generator failed): nothing was sent.
class SemNumeroDeControle : public db::DbError {
  public:
    explicit SemNumeroDeControle(const db::DbError& causa)
        : db::DbError(causa.what(), causa.sqlState(), causa.gdsCode()) {}
};

// How many lines of table `mesa` have no control number yet (not sent), held ones not counted
// (with `tempos`: courses on).
std::int64_t linhasNaoEnviadas(db::Connection& conexao, std::int64_t mesa, bool tempos = false);

// What leaving the product groups does for table `mesa` when the operator sends to production:
// without new lines, only lines sent earlier whose tickets never reached the outbox go (a waiter
// sent them already: no question); with new lines, they go at once when the operator sends
// without asking (`mesaac29`), else the waiter is asked. DbError when the lines cannot be counted.
enum class AoSair { soPendentes, pergunta, enviaNovas };
AoSair comoEnviarAoSair(db::Connection& conexao, std::int64_t mesa, bool mesaac29, bool tempos = false);

// Sends the lines of table or tab `mesa` that wait for production: stamps the unsent ones with a
// new control number and claims every stamped line no ticket has taken yet, each control number
// on tickets of its own (a tab's number line reads "COMANDA"); without `novas` only lines stamped
// earlier go. MesaMudou when the table is gone, joined or of the other kind; db::DbError when the
// database fails (nothing sent).
// With courses on, only the first course still waiting goes and the later ones are held.
ResultadoProducao envia(ContextoProducao& c, const Mesa& mesa, DateTime agora, bool novas = true);

// "Disparar": sends the lines of table or tab `mesa` held in course `tempo` as a send does, their
// tickets headed with the course. Nothing when that course is no longer held (fired by a
// colleague: `construiu` false, no line sent). MesaMudou and DbError as envia.
ResultadoProducao disparaTempo(ContextoProducao& c, const Mesa& mesa, int tempo, DateTime agora);

struct ResultadoExclusao {
    bool semPermissao = false;  // the operator may not delete lines: nothing read or written
    bool apagada = false;       // false: the line was no longer there as the waiter saw it
    ResultadoProducao tickets;
};

// Deletes one line with its cancellation ticket (for a line not produced), its audit entry
// (`audita` writes it inside the unit, given the history text) and the header's new subtotal.
ResultadoExclusao apagaLinha(ContextoProducao& c, const LinhaDaMesa& linha, Tipo tipo,
                             const std::function<void(db::Transaction&, const std::string&)>& audita,
                             DateTime agora);

// What deleting a line would print, for the question the waiter answers first. Reads only
// (nothing when the operator may not delete: the deletion itself says so).
struct PreviaExclusao {
    bool permitida = false;            // the operator may delete lines
    bool existe = false;               // the line is still there as the waiter saw it
    bool enviada = false;              // it went to production (it has a control number)
    std::string descricao;             // as the line reads
    std::vector<std::string> setores;  // the sectors whose printers would get its cancellation
    std::vector<std::string> telas;    // the display-only stations that would show it instead
};
PreviaExclusao previaExclusao(ContextoProducao& c, const LinhaDaMesa& linha, DateTime agora);

// Whether the operator may cancel a table or tab: the waiter is asked only then.
inline bool podeCancelar(const ContextoProducao& c) {
    return c.permissoes.cancelar;
}

struct ResultadoReimpressao {
    enum class Como {
        reimpressa,     // the tickets went to the outbox again, as "2ª VIA"
        semPermissao,   // the operator may not delete lines: nothing read or written
        naoEncontrada,  // none of the lines is there any more as it was seen
        naoEnviada,     // none of them is on a ticket yet (not sent, or its send is under way)
        semPapel,       // their sectors print nowhere: no printer path
        soNaTela,       // their sectors read them off a kitchen display: no paper to print again
    } como = Como::naoEncontrada;
    std::vector<std::string> setores;  // the sectors whose ticket was asked again
    ResultadoProducao tickets;
};

// "Reimprimir", on a sent line's details or on a kitchen card: prints again, each headed "2ª VIA
// *VERIFIQUE SE JÁ FOI PRODUZIDO *", the production tickets that carried `linhas` (as the waiter
// or the cook saw them) of table or tab `mesa`: for each line still there and on a ticket, the
// ticket of its send (control number) for its sector, with every line that ticket took and that
// is still there, made or not. Who may delete a line (mesaac05) may ask: who may cancel an order
// may have its ticket printed again. One unit of work under the header's lock writes the audit
// entry (`audita`, given the history text) and hands the copies to the outbox, which prints them
// after the commit as any ticket. MesaMudou when the table is gone, joined or of the other kind.
ResultadoReimpressao reimprime(ContextoProducao& c, const Mesa& mesa, const std::vector<LinhaDaMesa>& linhas,
                               const std::function<void(db::Transaction&, const std::string&)>& audita,
                               DateTime agora);

// Cancels table or tab `mesa`: stamps its unsent lines, prints the cancellation of every line not
// produced, and deletes its lines and headers (its own and those of tables joined into it).
// Without the permission nothing is read or written (semPermissao).
struct ResultadoCancelamento {
    bool semPermissao = false;
    ResultadoProducao tickets;
};
ResultadoCancelamento cancela(ContextoProducao& c, const Mesa& mesa, DateTime agora);

// Decides an outbox entry whose unit of work may or may not have committed, by the rows of its
// witness: `base` gives the user, password, port and charset of the database it names. On
// attachments of `pool` when given, whose calls the server leaves unanswered are cut short: the
// print queue's thread, which asks, must not hang on a database that stopped answering.
printing::Decisao decide(const printing::Testemunha& w, const db::ConnectParams& base,
                         std::shared_ptr<db::AttachmentPool> pool = {});

}  // namespace quorvel::orders
