#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "printing/port.h"
#include "printing/print_queue.h"
#include "printing/production_ticket.h"

namespace quorvel::printing {

// The operator's parameters that shape a production ticket run.
struct ParametrosProducao {
    bool ticketUnico = false;     // mesaac13_1: one ticket for all, on the production printer
    bool comAtendente = false;    // mesaac13_2: each line names its waiter
    std::string caminhoProducao;  // caminhoimpressaomesaproducao: the printer of groups without one
    std::string modeloProducao;   // modeloimpressoramesaproducao
    std::string mesaac18;         // the paper-cut flag, as stored
};

// A ticket that did not reach its printer.
struct FalhaProducao {
    std::string setor;
    std::string erro;
    bool naFila = false;        // queued for another try
    bool podeTerSaido = false;  // part of it may be on paper: the next try is a second copy
};

// What a run did: the tickets it built (a ticket left out for want of a printer counts), the
// items each sector got, and the tickets that failed.
struct ResultadoProducao {
    bool construiu = false;
    std::vector<std::pair<std::string, int>> setores;  // sector and its number of lines, printed
    std::vector<FalhaProducao> falhas;
};

// The production tickets of one table or tab: reads the header and the lines from the database,
// builds one ticket per product group (or one for all) and prints each on its group's printer,
// with the operator's production printer as the fall-back. Database errors are thrown
// (db::DbError); printer failures are reported in the result.
//
// A sent line is printed once: each ticket is handed to the print queue, then its lines are
// marked printed (imprimiuproducao 'SIM'), then it is tried. From the mark on the queue owns the
// ticket and tries it again until it goes through (as a second copy once part of it may be on
// paper). A ticket whose lines cannot be marked is taken back from the queue and the error
// thrown, so that its lines stay as they were: stamped with their control number and not
// marked, which is how the next send of the table (any waiter's "Sair") finds them again.
//
//     ImpressaoProducao run(conexao, ports, fila, parametros, sessao);
//     run.senha = [&](std::int64_t mesa) { return ...; };  // takes or issues the service number
//     auto r = run.imprime(pedido, nitem, numsecao, agora);
class ImpressaoProducao {
  public:
    ImpressaoProducao(db::Connection& conexao, const PrinterPorts& ports, PrintQueue& fila,
                      ParametrosProducao parametros, std::string sessao);

    // The database and table, for telling a ticket given up on to the next waiter of the table.
    std::string banco;
    // The service number of the table, 0 for none.
    std::function<int(std::int64_t mesa)> senha;
    // A line for the browser's console ("Imprimiu", "Erro ao imprimir ítem: ...").
    std::function<void(const std::string&)> console;

    // `nitem` above 0: only that line; `numsecao` above 0: only lines of that section.
    ResultadoProducao imprime(const PedidoProducao& pedido, std::int64_t nitem, std::int64_t numsecao,
                              DateTime agora);

  private:
    struct Destino {
        std::string setor;  // for the waiter: the group's name, or "impressora de produção"
        std::string caminho;
        std::string modelo;
        std::optional<std::string> cabecalho;  // "Setor: " heading of the ticket
    };
    CabecalhoProducao leCabecalho(std::int64_t mesa);
    std::vector<ItemProducao> leItens(const PedidoProducao& pedido, std::int64_t nitem,
                                      std::int64_t numsecao);
    Destino destinoDoGrupo(std::int64_t grupo);
    struct Ticket {
        std::string texto;
        std::string segundaVia;                // the same ticket marked as a second copy
        std::vector<std::int64_t> sequencias;  // its lines
    };
    void imprimeTicket(const Ticket& ticket, Destino destino, const PedidoProducao& pedido,
                       std::int64_t nitem, ResultadoProducao& r);
    bool marcaImpressas(const PedidoProducao& pedido, std::int64_t nitem,
                        const std::vector<std::int64_t>& sequencias);
    void escreve(const std::string& linha) const;

    db::Connection& conexao_;
    const PrinterPorts& ports_;
    PrintQueue& fila_;
    ParametrosProducao parametros_;
    std::string sessao_;
};

}  // namespace quorvel::printing
