#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/fixed.h"

namespace quorvel::printing {

// The text of the production tickets (kitchen, bar, cancellations), built from what the ticket
// routine of the groups screen read from the database. Lines carry the printer's formatting tags
// and are laid out for 40 columns.

// The run's parameters that shape the text.
struct PedidoProducao {
    std::int64_t mesa = 0;
    std::string tproduzidos;  // "SIM": lines already produced, under their own title
    std::int64_t ncontrole = 0;
    bool cancelamento = false;
    bool segundavia = false;
    bool entrega = false;
    bool comanda = false;
    std::string tempo;  // the course the lines are of ("2º TEMPO - PRINCIPAL"), under the title
    // A ticket asked again: the lines of `ncontrole` its ticket took, made or not, whatever
    // `tproduzidos` says.
    bool reimpressao = false;

    // What a send to production of table (or tab) `mesa` prints: the lines of control number
    // `ncontrole`, the number line reading "COMANDA" for a tab.
    static PedidoProducao envio(std::int64_t mesa, std::int64_t ncontrole, bool comanda) {
        PedidoProducao p;
        p.mesa = mesa;
        p.ncontrole = ncontrole;
        p.comanda = comanda;
        return p;
    }
    // The cancellation of lines of table (or tab) `mesa`.
    static PedidoProducao cancelamentoDe(std::int64_t mesa) {
        PedidoProducao p;
        p.mesa = mesa;
        p.cancelamento = true;
        return p;
    }
    // The second copy of the ticket of control number `ncontrole` of table (or tab) `mesa`, asked
    // again.
    static PedidoProducao reimpressaoDe(std::int64_t mesa, std::int64_t ncontrole, bool comanda) {
        PedidoProducao p = envio(mesa, ncontrole, comanda);
        p.segundavia = true;
        p.reimpressao = true;
        return p;
    }
};

// The header row of the table or tab, its service number and the moment of printing.
struct CabecalhoProducao {
    std::string vendedor;  // code of the waiter who opened it
    std::string nomeVendedor;
    std::int64_t mesaAssociada = 0;
    std::string cliCod, cliNome, cliEndereco, cliCidade, cliBairro, cliUf, cliTelefone1;
    int senha = 0;  // 0: no service number block
    DateTime agora;
};

// One order line of the ticket.
struct ItemProducao {
    std::int64_t sequencia = 0;
    std::int64_t ncontrole = 0;
    std::int64_t grupo = 0;  // product group code, 0 when the product has no group row
    std::string descricao;
    std::string vendedor;  // code of the waiter who ordered it
    std::string nomeVendedor;
    std::string textoServico;  // the waiter's notes
    Fixed quantidade;
};

// Tickets are collected per product group code in slots 0 to 300; single-ticket mode uses slot 1.
constexpr std::int64_t kPrimeiroSlot = 0;
constexpr std::int64_t kUltimoSlot = 300;

struct TextosPorGrupo {
    std::map<std::int64_t, std::vector<std::string>> slots;  // only slots that hold lines
    // Lines of groups outside 0..300: they get a ticket of their own after the slots.
    std::vector<std::string> foraDaFaixa;
    bool empty() const { return slots.empty() && foraDaFaixa.empty(); }
};

std::string linhaDeTracos();  // 40 dashes

// The header lines, from "</zera>" to the column heading.
std::vector<std::string> cabecalhoProducao(const PedidoProducao& pedido, const CabecalhoProducao& cab);

// "05     2,000  PICANHA": the two last digits of the sequence, the quantity in 10 columns
// (three decimals, Brazilian grouping) and the description.
std::string linhaDoItem(std::int64_t sequencia, Fixed quantidade, std::string_view descricao);

// Walks the lines in the order read and puts each one's text into its group's slot. In group
// mode a change of group starts with the "Nr. Pedido: " line; `comAtendente` adds the waiter.
TextosPorGrupo separaPorGrupo(const std::vector<ItemProducao>& itens, bool ticketUnico, bool comAtendente);

// The body of one ticket: the sector heading when there is one, the slot's lines, eight blank
// lines and the final "." of a cancellation.
std::vector<std::string> corpoDoTicket(const std::optional<std::string>& setor,
                                       const std::vector<std::string>& texto, bool cancelamento);

// Header and body, each line ended by CR LF.
std::string textoDoTicket(const std::vector<std::string>& cabecalho, const std::vector<std::string>& corpo);

}  // namespace quorvel::printing
