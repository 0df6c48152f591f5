#pragma once
// The kitchen display's rules: which lines a station shows (those whose production ticket goes,
// or would go, to its printer path), how they make the cards of a display, and marking them
// ready, or taking that back, as units of work.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orders/quadro_cozinha.h"
#include "orders/vista_cozinha.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "platform/fixed.h"

namespace quorvel {

// A station: a name for the cooks, and the printer path (as the back office stores it) whose
// tickets it shows.
struct EstacaoCozinha {
    std::string nome;
    std::string caminho;
    bool soTela = false;  // shown on the display instead of paper: its tickets are never printed
};

struct ConfiguracaoCozinha {
    std::vector<EstacaoCozinha> estacoes;
    int minutosAtencao = 10;  // an order waiting this long shows yellow ...
    int minutosAtraso = 20;   // ... and this long red
    int minutosDesfaz = 5;    // what was marked ready may be taken back this long
    // A note that holds one of these, case and accents folded, stands out (an allergy).
    std::vector<std::string> palavrasAlerta;
};

}  // namespace quorvel

namespace quorvel::orders {

// The operator's parameters that route a ticket: one ticket for all on the production printer
// (mesaac13_1), and that printer's path, which also takes the groups without one.
struct RotaProducao {
    bool ticketUnico = false;
    std::string caminhoProducao;
};

// A printer path as routes compare it: trimmed, in upper case (as the printer map reads it).
std::string chaveDoCaminho(std::string_view caminho);
// The printer path the line's production ticket goes (or would go) to, as chaveDoCaminho gives
// it; empty when neither its group nor the operator has one.
std::string caminhoDaLinha(const LinhaCozinha& l, const RotaProducao& rota);
// Whether the line belongs on a display of `estacoes`.
bool daEstacao(const LinhaCozinha& l, const std::vector<EstacaoCozinha>& estacoes, const RotaProducao& rota);
// Whether the line's ticket goes to a station of `estacoes` that shows it instead of paper.
bool soNaTela(const LinhaCozinha& l, const std::vector<EstacaoCozinha>& estacoes, const RotaProducao& rota);

// The printer paths of this database's tickets: each group's and the operator's production
// printer, as stored (trimmed), each once, in order.
std::vector<std::string> caminhosConhecidos(db::Connection& conexao, const RotaProducao& rota);
// What refuses `estacoes`: the message for those whose path no ticket goes to, with the paths
// that are known; none when every station is fine.
std::optional<std::string> estacoesRecusadas(const std::vector<EstacaoCozinha>& estacoes,
                                             const std::vector<std::string>& conhecidos);

// How long a card has waited, as its colour shows it.
enum class Espera { nova, atencao, atrasada };

struct ItemCartao {
    LinhaCozinha linha;
    std::uint64_t cancelamento = 0;  // not 0: cancelled after it was sent (the cancellation's id)
    bool alerta = false;             // its note mentions an allergy or a restriction
};

// Whether `nota` mentions one of `palavras` (words or phrases such as "SEM GLÚTEN"), case, accents
// and the blanks between words folded: "sem  gluten" and "ALÉRGICO" are found.
bool notaDeAlerta(std::string_view nota, const std::vector<std::string>& palavras);

// One order of a table or tab (a control number) as a display shows it.
struct Cartao {
    std::int64_t numero = 0;
    std::int64_t ncontrole = 0;
    bool comanda = false;
    std::string nomeVendedor;
    DateTime enviado;
    std::int64_t minutos = 0;  // waited so far
    Espera espera = Espera::nova;
    std::vector<ItemCartao> itens;  // in line order; the cancelled ones too
    bool alerta = false;            // a line still to make has a note of alert
    // The lines still to make (not cancelled).
    std::vector<LinhaCozinha> aFazer() const;
};

// Each dish still to make, with its total quantity ("all day").
struct TotalDoPrato {
    std::string descricao;
    Fixed quantidade;
    std::int64_t produto = 0;  // produtos.codigo, of the first line of the dish
};

struct QuadroDaEstacao {
    std::vector<Cartao> cartoes;       // oldest first
    std::vector<TotalDoPrato> totais;  // the largest quantity first
    // With courses on: the lines of the station held until their course is fired.
    std::vector<LinhaCozinha> aguardando;
};

// What a display of `estacoes` shows at `agora`: the waiting lines of the view and the
// cancellations of the board that route to them, by order, with their age.
QuadroDaEstacao montaQuadro(const EstadoCozinha& estado, const std::vector<Cancelamento>& cancelamentos,
                            const std::vector<EstacaoCozinha>& estacoes, const RotaProducao& rota,
                            const ConfiguracaoCozinha& config, DateTime agora);

// What marking lines ready did: those it marked (with the mark they had), those a colleague or the
// back office had marked first, and those that are no longer there as the display showed them
// (deleted, moved, their table cancelled).
struct Marcacao {
    std::vector<LinhaPronta> marcadas;
    std::vector<LinhaCozinha> jaProntas;
    std::vector<LinhaCozinha> sumiram;
};

// Marks `linhas`, as a display showed them, ready: one unit of work that locks their headers, finds
// each line still there with the control number shown and not ready, and sets `produziu` 'SIM' on
// exactly those.
Marcacao marcaPronto(db::Connection& conexao, const std::vector<LinhaCozinha>& linhas);

struct Desfeito {
    std::vector<LinhaCozinha> voltaram;  // waiting again
    std::vector<LinhaCozinha> sumiram;   // gone meanwhile, or no longer marked ready
};

// Takes the mark of `linhas` back: one unit of work that locks their headers and puts back the mark
// each had on those still there and still 'SIM'.
Desfeito desfazPronto(db::Connection& conexao, const std::vector<LinhaPronta>& linhas);

// The waiting lines of `mesa` (all, or line `sequencia` when above 0) read inside a unit of work
// that is about to delete them: what the displays show as cancelled once it committed.
std::vector<LinhaCozinha> linhasACancelar(db::Transaction& t, std::int64_t mesa, std::int64_t sequencia);

}  // namespace quorvel::orders
