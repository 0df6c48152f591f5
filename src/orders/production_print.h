#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/datetime.h"
#include "platform/db/transaction.h"
#include "printing/port.h"
#include "printing/print_queue.h"
#include "printing/production_ticket.h"

namespace quorvel::orders {

// The operator's parameters that shape a production ticket run.
struct ParametrosProducao {
    bool ticketUnico = false;     // mesaac13_1: one ticket for all, on the production printer
    bool comAtendente = false;    // mesaac13_2: each line names its waiter
    std::string caminhoProducao;  // caminhoimpressaomesaproducao: the printer of groups without one
    std::string modeloProducao;   // modeloimpressoramesaproducao
    bool cortaPapel = false;      // mesaac18: the paper is cut after each ticket
    // Printer paths (trimmed, upper case) whose tickets a kitchen display shows instead of paper,
    // with the station's name: their tickets are built and claimed, never printed.
    std::map<std::string, std::string> soTela;
};

// A ticket that did not reach its printer.
struct FalhaProducao {
    std::string setor;
    std::string erro;
    bool naFila = false;         // queued for another try
    bool podeTerSaido = false;   // part of it may be on paper: the next try is a second copy
    bool naoConfirmado = false;  // sent whole, but the printer never said it read it
    // What the printer said of itself before any byte of the ticket left ("sem papel", ...).
    std::optional<printing::ProblemaDeStatus> status{};
    bool filaSemGravar = false;  // held back: the print queue's file could not record the try
    bool semImpressora = false;  // neither the sector (group) nor the operator has a printer path
};

// What a run did: the tickets it built (a ticket left out for want of a printer counts), the
// items each sector got, and the tickets that failed (a production ticket left out for want of a
// printer among them: its lines were sent and wait for the printer that is not there).
struct ResultadoProducao {
    bool construiu = false;
    std::vector<std::pair<std::string, int>> setores;  // sector and its number of lines, printed
    // Sector, its number of lines and the station: shown on a kitchen display instead of paper.
    std::vector<std::tuple<std::string, int, std::string>> naTela;
    std::vector<FalhaProducao> falhas;
};

// One ticket of a run, built and not yet handed to the outbox.
struct TicketProducao {
    std::string setor;                     // for the waiter: the group's name, or "impressora de produção"
    std::string caminho;                   // the printer path as stored (trimmed); empty: none anywhere
    std::string soTela;                    // the display-only station that shows it instead of paper
    std::vector<std::int64_t> sequencias;  // its lines
    // The print, with its port resolved. Empty when there is nothing to queue: no printer path
    // anywhere (left out on purpose), or a port that can never work as configured (`erro`).
    std::optional<printing::PrintJob> job;
    std::string erro;
};

// Builds the production tickets of one table or tab from rows read inside the caller's unit of
// work, under the header's lock: one ticket per product group (or one for all), each for its
// group's printer, with the operator's production printer as the fall-back. It prints nothing
// and writes nothing: the caller marks the lines, hands the jobs to the outbox and commits.
// Database errors are thrown (db::DbError).
//
//     MontaProducao monta(t, ports, parametros, sessao);
//     auto tickets = monta.monta(pedido, nitem, numsecao, agora, [&] { return senha; });
class MontaProducao {
  public:
    MontaProducao(db::Transaction& t, const printing::PrinterPorts& ports, ParametrosProducao parametros,
                  std::string sessao);

    // The lines the tickets would carry, without building them.
    std::vector<printing::ItemProducao> itens(const printing::PedidoProducao& pedido, std::int64_t nitem,
                                              std::int64_t numsecao);
    // `nitem` above 0: only that line; `numsecao` above 0: only lines of that section. `senha`
    // gives the table's service number (0 for none); it is asked only when there are lines, so a
    // ticket that is not built takes no number.
    std::vector<TicketProducao> monta(const printing::PedidoProducao& pedido, std::int64_t nitem,
                                      std::int64_t numsecao, DateTime agora,
                                      const std::function<int()>& senha);

  private:
    struct Destino {
        std::string setor;
        std::string caminho;
        std::string modelo;
        std::optional<std::string> cabecalho;  // "Setor: " heading of the ticket
    };
    printing::CabecalhoProducao leCabecalho(std::int64_t mesa);
    Destino destinoDoGrupo(std::int64_t grupo);
    TicketProducao ticket(Destino destino, const std::vector<std::string>& cabecalho,
                          const std::vector<std::string>& cabecalhoSegundaVia,
                          const std::vector<std::string>& texto, std::vector<std::int64_t> sequencias,
                          const printing::PedidoProducao& pedido);

    db::Transaction& t_;
    const printing::PrinterPorts& ports_;
    ParametrosProducao parametros_;
    std::string sessao_;
};

}  // namespace quorvel::orders
