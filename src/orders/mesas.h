#pragma once
// The operations on whole tables: join, release, change of number, closing, and the check that
// a table is still there for its bill. Each is one unit of work: the headers it touches are
// locked in ascending number order, the state is read again under the locks, every update and
// delete must touch the rows it expects, and any failure rolls all of it back. A refusal answers
// what refused it (nothing changed); a database failure throws FalhaMesa (nothing changed either).
#include <cstdint>
#include <exception>
#include <string>

#include "orders/mesa.h"
#include "platform/datetime.h"
#include "platform/error.h"

namespace quorvel::db {
class Connection;
}

namespace quorvel::orders {

// A database failure inside an operation: the error report's leading text of the step that failed
// (`texto`), and the database error (`causa`), whose class and message it carries.
class FalhaMesa : public Error {
  public:
    FalhaMesa(std::string texto, std::exception_ptr causa);
    const char* className() const override { return classe_.c_str(); }
    std::string texto;
    std::exception_ptr causa;

  private:
    std::string classe_;
};

// Joins table `outra` into table `atual`: outra's lines follow atual's highest line number
// (given back in `tsequencia`), tables joined into outra follow it into atual, and outra's header
// (created when it has none) points to atual.
enum class Juncao {
    juntou,
    comElaMesma,   // the same table twice
    outraComanda,  // `outra` is a tab's number
    outraJunta,    // `outra` is joined into another table already (`juntaEm`)
};
struct ResultadoJuncao {
    Juncao como = Juncao::juntou;
    std::int64_t juntaEm = 0;
};
// With `tempos` (courses on) the lines keep their courses through the join, the release and the
// change of number.
ResultadoJuncao juntamesa(db::Connection& conn, std::int64_t atual, std::int64_t outra, const DateTime& agora,
                          int& tsequencia, bool tempos = false);

// Releases table `liberada` from the table it is joined into (given back in `tmesadestino`, empty
// when it is not joined): its header goes; lines found under it move to that table.
enum class Liberacao {
    liberada,
    naoUnida,       // it is not joined into any table
    mesaEncerrada,  // lines were added under it, and the table it is joined into is gone
};
Liberacao liberaMesa(db::Connection& conn, std::int64_t liberada, std::string& tmesadestino,
                     bool tempos = false);

// Moves table `atual` with its lines, the tables joined into it and the tabs tied to it to the
// number `nova`, which must have neither a header nor lines (`numtrocamesa` gets the header
// number found there, empty when none).
enum class Troca { trocada, emUso };
Troca trocamesa(db::Connection& conn, std::int64_t atual, std::int64_t nova, std::string& numtrocamesa,
                bool tempos = false);

// Puts table or tab `numero` into closing (mesafecha "SIM"). MesaMudou when it is gone, joined or
// of the other kind; DbError when the database fails.
void fechaMesa(db::Connection& conn, const Mesa& mesa);

// Checks, without a lock, that table or tab `numero` is still there as the waiter had it open
// (MesaMudou otherwise): a table that is gone has no bill to print.
void confereMesa(db::Connection& conn, const Mesa& mesa);

}  // namespace quorvel::orders
