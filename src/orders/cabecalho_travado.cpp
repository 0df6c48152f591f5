#include "orders/cabecalho_travado.h"

#include <algorithm>
#include <limits>

#include "orders/model.h"
#include "platform/format.h"

namespace quorvel {

namespace {

std::string mensagemMudou(std::int64_t juntaEm) {
    if (juntaEm > 0) return "A mesa foi juntada à mesa " + std::to_string(juntaEm);
    return kMesaMudou;
}

}  // namespace

MesaMudou::MesaMudou(std::int64_t juntaEm) : MesaMudou(mensagemMudou(juntaEm), juntaEm) {}

MesaMudou::MesaMudou(const std::string& mensagem, std::int64_t juntaEm)
    : Error(mensagem), juntaEm_(juntaEm) {}

std::string mensagemOutroTipo(std::int64_t numero, bool comanda) {
    return "O número " + std::to_string(numero) +
           (comanda ? " é de uma comanda aberta" : " é de uma mesa, não de uma comanda");
}

NumeroDeOutroTipo::NumeroDeOutroTipo(std::int64_t numero, bool comanda)
    : MesaMudou(mensagemOutroTipo(numero, comanda), 0) {}

Cabecalho cabecalhoLido(const std::vector<db::Value>& row, std::int64_t numero) {
    Cabecalho c;
    c.numero = row.at(0).asInteger();
    // A locking select that waited for the row's holder gets the row as the holder committed it,
    // without its condition asked again: a header renumbered meanwhile comes back under its new
    // number. Run again from the start, the unit of work sees the number as it is now.
    if (c.numero != numero)
        throw db::DbError("The header of " + std::to_string(numero) + " became " + std::to_string(c.numero) +
                              " while its lock was awaited",
                          {}, 0, true);
    c.comanda = upper(trim(row.at(1).asString())) == model::kSim;
    c.fechando = upper(trim(row.at(2).asString())) == model::kSim;
    c.juntaEm = row.at(3).asInteger();
    return c;
}

std::optional<Cabecalho> travaCabecalho(db::Transaction& t, std::int64_t numero, bool trava) {
    // A block that always answers one row, read with its execute, where a cursor on the header
    // would take one round trip more for the fetch: the header's lock is held that much less. Its
    // number comes back null when there is no header.
    const std::string sql =
        "execute block (n type of column fecorca.numero = ?) returns (numero type of column fecorca.numero, "
        "comanda type of column fecorca.comanda, mesafecha type of column fecorca.mesafecha, "
        "juntaem type of column fecorca.numeromesajunta) as begin "
        "  for select fecorca.numero, fecorca.comanda, fecorca.mesafecha, "
        "    coalesce(fecorca.numeromesajunta, 0) from fecorca where fecorca.numero = :n" +
        std::string(trava ? " with lock" : "") +
        " into :numero, :comanda, :mesafecha, :juntaem do begin end "
        "  suspend; "
        "end";
    std::vector<db::Value> r = t.selectOne(sql, {numero});
    if (r.at(0).isNull()) return std::nullopt;
    return cabecalhoLido(r, numero);
}

Cabecalho cabecalhoQueTemONumero(db::Transaction& t, std::int64_t numero, const db::DbError& recusa) {
    if (auto c = travaCabecalho(t, numero)) return *c;
    throw db::DbError(recusa.what(), recusa.sqlState(), recusa.gdsCode(), true);
}

std::vector<std::optional<Cabecalho>> travaCabecalhos(db::Transaction& t, std::vector<std::int64_t> numeros) {
    std::vector<std::int64_t> ordem = numeros;
    std::sort(ordem.begin(), ordem.end());
    ordem.erase(std::unique(ordem.begin(), ordem.end()), ordem.end());
    std::vector<std::optional<Cabecalho>> lidos;
    lidos.reserve(ordem.size());
    for (std::int64_t n : ordem) lidos.push_back(travaCabecalho(t, n));
    std::vector<std::optional<Cabecalho>> out;
    out.reserve(numeros.size());
    for (std::int64_t n : numeros) {
        auto it = std::lower_bound(ordem.begin(), ordem.end(), n);
        out.push_back(lidos[static_cast<std::size_t>(it - ordem.begin())]);
    }
    return out;
}

Cabecalho confereCabecalho(db::Transaction& t, std::int64_t numero, bool comanda, bool trava) {
    auto c = travaCabecalho(t, numero, trava);
    if (trava) t.headersLocked();
    return confereCabecalho(c, comanda);
}

Cabecalho confereCabecalho(const std::optional<Cabecalho>& c, bool comanda) {
    if (!c || c->comanda != comanda) throw MesaMudou();
    if (c->juntaEm != 0) throw MesaMudou(c->juntaEm);
    return *c;
}

void confereParaAbrir(const Cabecalho& c, bool comanda) {
    if (c.comanda != comanda) throw NumeroDeOutroTipo(c.numero, c.comanda);
    if (c.juntaEm != 0) throw MesaMudou(c.juntaEm);
}

std::optional<Cabecalho> travaParaAbrir(db::Transaction& t, std::int64_t numero, bool comanda) {
    auto c = travaCabecalho(t, numero);
    if (c) confereParaAbrir(*c, comanda);
    return c;
}

std::int64_t proximaSequencia(db::Transaction& t, std::int64_t numero) {
    return t.select("select coalesce(max(sequencia),0) as ultima_sequencia from orcamento where numero=?",
                    {numero})
               .rows[0][0]
               .asInteger() +
           1;
}

std::optional<std::int64_t> numeroValido(std::string_view texto) {
    std::string s = trim(texto);
    if (s.empty() || s.size() > 10) return std::nullopt;
    for (char ch : s)
        if (ch < '0' || ch > '9') return std::nullopt;
    auto n = parseInteger(s);
    if (!n || *n < 1 || *n > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return n;
}

}  // namespace quorvel
