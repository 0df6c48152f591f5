#pragma once
// Courses ("tempos"): each line of a group that has a course carries it (1 "Entrada", 2
// "Principal", 3 "Sobremesa", as the settings name them), in Quorvel's own table QV_TEMPO. A send
// sends the first course still waiting and holds the later ones (orders/estado_linha.h: held);
// "Disparar" fires the next held course. Lines of groups without a course go with every send, as
// without courses. Off (no group has a course): nothing here runs.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/transaction.h"

namespace quorvel::orders {

struct Tempos {
    std::vector<std::string> nomes{"Entrada", "Principal", "Sobremesa"};  // course 1, 2, ...
    std::map<std::int64_t, int> porGrupo;  // produtos.grupo -> the course its lines take
    bool ligados() const { return !porGrupo.empty(); }
    // The course of a line of product group `grupo`: 0 for none.
    int doGrupo(std::int64_t grupo) const;
    // "Principal"; empty for 0 or a course without a name.
    std::string nome(int tempo) const;
    // What a ticket and the "Disparar" button call it: "2º TEMPO - PRINCIPAL", "2º tempo".
    std::string titulo(int tempo) const;
    static std::string ordinal(int tempo) { return std::to_string(tempo) + "º"; }
    // The course a tap on the course button of an ordering screen turns `atual` into: the next
    // one, none after the last (0), and the first after none.
    int seguinte(int atual) const { return atual >= static_cast<int>(nomes.size()) ? 0 : atual + 1; }
    // The button's caption: "Tempo: Principal", "Sem tempo".
    std::string legenda(int tempo) const { return tempo > 0 ? "Tempo: " + nome(tempo) : "Sem tempo"; }
};

// A line not sent yet, with its course (0: none) and whether a send held it.
struct LinhaComTempo {
    std::int64_t sequencia = 0;
    int tempo = 0;
    bool retida = false;
};

// What a send does with the lines not sent yet: the course it sends (0: only lines without one),
// and the lines it holds. The first course still waiting goes, unless an earlier send holds one
// not above it; every later course waits for "Disparar"; lines without a course always go.
struct Divisao {
    int envia = 0;
    std::vector<std::int64_t> retem;
    std::int64_t enviadas = 0;  // lines that go
};
Divisao divideTempos(const std::vector<LinhaComTempo>& linhas);

// The lines of table `mesa` not sent yet, with their courses.
std::vector<LinhaComTempo> linhasComTempo(db::Transaction& t, std::int64_t mesa);
// The same, for a question asked before the send (outside its unit of work).
std::vector<LinhaComTempo> linhasComTempo(db::Connection& conn, std::int64_t mesa);

// Inside the add's unit of work: line `sequencia` of table `numero` takes course `tempo` (0: none,
// which clears a row a line moved away left behind).
void gravaTempo(db::Transaction& t, std::int64_t numero, std::int64_t sequencia, int tempo);

// Inside a send's unit of work, before the stamp: holds the later courses; answers the course sent.
int retemTempos(db::Transaction& t, std::int64_t mesa);

// The course "Disparar" sends next at table `mesa`: the first one held; 0 for none.
int proximoTempoRetido(db::Connection& conn, std::int64_t mesa);

}  // namespace quorvel::orders
