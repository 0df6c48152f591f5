#pragma once
// Every action on a table or tab runs as a unit of work that first locks the number's header row
// and checks, inside that transaction, that it is still the header the waiter works on: a
// colleague may have cancelled the table, joined it into another or changed its number while the
// waiter's screen was open.
//
//   db::unitOfWork(g.conexaousuarios, [&](db::Transaction& t) {
//       confereCabecalho(t, numero, comanda);   // MesaMudou when it is gone, joined or of the other kind
//       ...statements that depend on it...
//   });
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/transaction.h"
#include "platform/error.h"

namespace quorvel {

// The header row of a number, as read under its lock.
struct Cabecalho {
    std::int64_t numero = 0;
    bool comanda = false;      // a tab
    bool fechando = false;     // mesafecha 'SIM'
    std::int64_t juntaEm = 0;  // numeromesajunta: the table it was joined into, 0 when none
};

// The table or tab the waiter works on is no longer there as it was. The message is for the waiter.
class MesaMudou : public Error {
  public:
    explicit MesaMudou(std::int64_t juntaEm = 0);
    const char* className() const override { return "EMesaMudou"; }
    std::int64_t juntaEm() const { return juntaEm_; }

  protected:
    MesaMudou(const std::string& mensagem, std::int64_t juntaEm);

  private:
    std::int64_t juntaEm_;
};

inline constexpr const char* kMesaMudou = "A mesa mudou de número ou foi encerrada";

// The number asked for is held by a header of the other kind: a table's number by an open tab, or
// a tab's by a table. `comanda` is the kind of the header found.
class NumeroDeOutroTipo : public MesaMudou {
  public:
    NumeroDeOutroTipo(std::int64_t numero, bool comanda);
    const char* className() const override { return "ENumeroDeOutroTipo"; }
};
// Its message: "O número 7 é de uma comanda aberta", "O número 12 é de uma mesa, não de uma comanda".
std::string mensagemOutroTipo(std::int64_t numero, bool comanda);

// The header of `numero` from a row of its columns numero, comanda, mesafecha and
// coalesce(numeromesajunta,0), as a locking select read it: a number that changed while the lock
// was awaited is a conflict (the unit of work runs again).
Cabecalho cabecalhoLido(const std::vector<db::Value>& row, std::int64_t numero);

// Locks and reads the header of `numero`; nullopt when there is none.
// Without `trava` it only reads.
std::optional<Cabecalho> travaCabecalho(db::Transaction& t, std::int64_t numero, bool trava = true);

// After the unique key refused a header for `numero` (`recusa`): locks and reads the header that
// holds the number. Two inserts of one number can wait on each other until the engine gives both
// up, each told the key is taken while the other's row is undone: with no header there, the
// refusal is answered as a conflict, which the unit of work tries again.
Cabecalho cabecalhoQueTemONumero(db::Transaction& t, std::int64_t numero, const db::DbError& recusa);

// Locks the headers of several numbers in ascending order (each once), so two units locking the
// same pair never wait on each other; the answers in the order of `numeros`.
std::vector<std::optional<Cabecalho>> travaCabecalhos(db::Transaction& t, std::vector<std::int64_t> numeros);

// Locks the header of `numero` and requires it present, of the kind asked (tab or table) and not
// joined; MesaMudou otherwise.
Cabecalho confereCabecalho(db::Transaction& t, std::int64_t numero, bool comanda, bool trava = true);
// The same judgement of a header already locked and read (nullopt: there was none).
Cabecalho confereCabecalho(const std::optional<Cabecalho>& c, bool comanda);

// Opening `numero` as a tab (`comanda`) or a table: locks and reads its header; nullopt when there
// is none, and the caller writes it. A header of the other kind throws NumeroDeOutroTipo, a table
// joined into another MesaMudou.
std::optional<Cabecalho> travaParaAbrir(db::Transaction& t, std::int64_t numero, bool comanda);
// The same judgement of a header already locked and read.
void confereParaAbrir(const Cabecalho& c, bool comanda);

// The next line number of header `numero`: its highest plus 1. Only under the header's lock is
// it still free when the line is written.
std::int64_t proximaSequencia(db::Transaction& t, std::int64_t numero);

// A table or tab number as typed or carried between screens: a whole number from 1 to the
// column's limit, blanks around it allowed; nullopt for anything else.
std::optional<std::int64_t> numeroValido(std::string_view texto);

}  // namespace quorvel
