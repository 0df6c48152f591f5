/*
 * Reads the kitchen's lines at intervals and builds a new EstadoCozinha each time. The constructor
 * hands VistaPeriodica a function that selects the sent lines not yet ready, gives each control
 * number a time sent, sorts by it and, when courses are on, adds the held lines. The time sent is
 * worked out rather than read from a column, so Memoria carries it from one read to the next and a
 * card keeps its age. Both queries share colunas and juncoes, which lets linhaDaLinha read either
 * result.
 */
#include "orders/vista_cozinha.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "orders/estado_linha.h"
#include "orders/model.h"
#include "orders/routines.h"
#include "platform/datetime.h"
#include "platform/format.h"

namespace quorvel {
namespace {

bool mesmaHora(const DateTime& a, const DateTime& b) {
    return a.date == b.date && a.time == b.time;
}

// A control number's time sent is forgotten this long after it left the view; a card taken back
// from "ready" within it keeps its age.
constexpr std::int64_t kMinutosLembra = 120;

// What a refresh keeps for the next one: when each control number was first seen.
struct Memoria {
    // enviado is fixed when the control number is first seen; vistoEm moves with every read that
    // finds it, and decides when the entry is forgotten.
    struct Envio {
        DateTime enviado;
        std::int64_t vistoEm = 0;  // minutes, the last read that saw it
    };
    std::map<std::int64_t, Envio> envios;
    // While true there is no earlier read to set a lower limit on the time sent.
    bool primeira = true;
    DateTime leituraAnterior;
};

// Tuples compare from left to right, so with the year first this orders times down to the second.
std::tuple<int, int, int, int, int, int> chaveHora(const DateTime& t) {
    return {t.date.year, t.date.month, t.date.day, t.time.hour, t.time.minute, t.time.second};
}

}  // namespace

// enviado takes part too. Memoria repeats the same value while it remembers the control number, so
// a line that did not change compares equal between reads.
bool LinhaCozinha::operator==(const LinhaCozinha& o) const {
    return numero == o.numero && sequencia == o.sequencia && codigo == o.codigo && produto == o.produto &&
           ncontrole == o.ncontrole && descricao == o.descricao && quantidade == o.quantidade &&
           notas == o.notas && vendedor == o.vendedor && nomeVendedor == o.nomeVendedor &&
           comanda == o.comanda && grupo == o.grupo && temGrupo == o.temGrupo &&
           caminhoGrupo == o.caminhoGrupo && tempo == o.tempo && mesmaHora(enviado, o.enviado);
}

// Rethrows the error kept in the state, in the thread of whoever asks. The test is needed because
// rethrowing a null exception pointer is undefined.
void EstadoCozinha::confirma() const {
    if (erro) std::rethrow_exception(erro);
}

// Lines of open headers only: the back office may keep the lines of settled sales in the table,
// and the header's index keeps this statement small however long its history is.
namespace {
// linhaDaLinha looks these columns up by name, so an alias changed here must change there. No
// comma ends the list, which lets sqlRetidas append its own column.
std::string colunas() {
    return "select orcamento.numero,orcamento.sequencia,orcamento.codigo_produto,"
           "coalesce(orcamento.codigoprincipal,0) as codigoprincipal,"
           "coalesce(orcamento.ncontrole,0) as ncontrole,orcamento.descricao,"
           "coalesce(orcamento.quantidade,0) as quantidade,orcamento.texto_servico,"
           "coalesce(orcamento.vendedor,0) as vendedor,vendedor.nome as nomevendedor,"
           "orcamento.data,orcamento.hora,"
           "case when fecorca.comanda=" +
           quoted(model::kSim) +
           " then 1 else 0 end as comanda,"
           "grupos.grupo,grupos.caminhoimpressaomesa ";
}
// Only the header is required. Product, group and seller are left joins, so a line whose product
// or seller is not registered still reaches the kitchen.
std::string juncoes() {
    return "from fecorca join orcamento on orcamento.numero=fecorca.numero "
           "left join produtos on produtos.codigo=orcamento.codigoprincipal "
           "left join grupos on grupos.grupo=produtos.grupo "
           "left join vendedor on vendedor.codigo=orcamento.vendedor ";
}
}  // namespace

// Names QV_TEMPO, so it can run only where that table exists; the reader calls it only when tempos
// is on.
std::string VistaCozinha::sqlRetidas() {
    return colunas() + ",QV_TEMPO.TEMPO as tempo " + juncoes() +
           "join QV_TEMPO on QV_TEMPO.NUMERO=orcamento.numero and QV_TEMPO.SEQUENCIA=orcamento.sequencia "
           "where fecorca.numero>0 and QV_TEMPO.RETIDA=1 and " +
           orders::linha_sql::naoEnviada() + " order by orcamento.numero,orcamento.sequencia";
}

// `onde` lands after the last condition, so unless empty it must begin with "and".
std::string VistaCozinha::sql(const std::string& onde) {
    return colunas() + juncoes() + "where fecorca.numero>0 and " + orders::linha_sql::enviada() + " and " +
           orders::linha_sql::naoPronta() + " " + onde + " order by orcamento.numero,orcamento.sequencia";
}

// Fills what both queries have in common; enviado and tempo are left for the caller to set.
LinhaCozinha VistaCozinha::linhaDaLinha(const db::ResultSet& r, const std::vector<db::Value>& row) {
    auto col = [&](const char* nome) -> const db::Value& {
        return row[static_cast<std::size_t>(r.columnIndex(nome))];
    };
    LinhaCozinha l;
    l.numero = col("numero").asInteger();
    l.sequencia = col("sequencia").asInteger();
    l.codigo = col("codigo_produto").asInteger();
    l.produto = col("codigoprincipal").asInteger();
    l.ncontrole = col("ncontrole").asInteger();
    l.descricao = trim(col("descricao").asString());
    l.quantidade = col("quantidade").asFixed();
    l.notas = trim(col("texto_servico").asString());
    l.vendedor = col("vendedor").asInteger();
    l.nomeVendedor = trim(col("nomevendedor").asString());
    l.comanda = col("comanda").asInteger() != 0;
    // Kept apart from the number because a null group is stored as 0, which alone could not be
    // told from a real group 0.
    l.temGrupo = !col("grupo").isNull();
    l.grupo = l.temGrupo ? col("grupo").asInteger() : 0;
    l.caminhoGrupo = trim(col("caminhoimpressaomesa").asString());
    return l;
}

VistaCozinha::VistaCozinha(db::ConnectParams params, std::shared_ptr<db::AttachmentPool> pool,
                           std::chrono::milliseconds intervalo, Clock relogio, bool tempos)
    : VistaPeriodica(
          std::move(params), std::move(pool), intervalo,
          [memoria = std::make_shared<Memoria>(), relogio = std::move(relogio),
           tempos](db::Connection& conexao) {
              // Taken before the select. A line sent while the query runs may be missed now, and
              // the next read then uses this moment as its lower limit, which is not later than
              // the sending.
              const DateTime agora = relogio();
              const std::int64_t minutos = minutosLocais(agora);
              const db::ResultSet r = conexao.select(sql());
              auto novo = std::make_shared<EstadoCozinha>();
              // The latest line of each control number seen for the first time.
              std::map<std::int64_t, DateTime> ultimaLinha;
              const int iData = r.columnIndex("data"), iHora = r.columnIndex("hora");
              for (const auto& row : r.rows) {
                  LinhaCozinha l = linhaDaLinha(r, row);
                  // Only control numbers not yet remembered need a time, and a line without a date
                  // or an hour cannot offer one.
                  if (!memoria->envios.contains(l.ncontrole) && !row[iData].isNull() &&
                      !row[iHora].isNull()) {
                      const DateTime t{row[iData].asDate(), row[iHora].asTime()};
                      auto& u = ultimaLinha[l.ncontrole];
                      if (chaveHora(t) > chaveHora(u)) u = t;
                  }
                  novo->linhas.push_back(std::move(l));
              }
              // A second pass, because the latest line of a control number is known only after all
              // rows were read.
              for (LinhaCozinha& l : novo->linhas) {
                  auto it = memoria->envios.find(l.ncontrole);
                  if (it == memoria->envios.end()) {
                      // Sent since the last read (not before it), and not before its last line.
                      DateTime t = memoria->primeira ? DateTime{} : memoria->leituraAnterior;
                      // With the previous read at 12:00:00, a last line entered at 11:40:00 gives
                      // 12:00:00, and one entered at 12:00:03 gives 12:00:03. On the first read
                      // the line's own time is used, so 11:40:00 stands.
                      if (auto u = ultimaLinha.find(l.ncontrole);
                          u != ultimaLinha.end() && chaveHora(u->second) > chaveHora(t))
                          t = u->second;
                      // Without a usable date, or with a line stamped ahead of this clock, the
                      // present moment is taken, so no card starts in the future.
                      if (!t.date.valid() || chaveHora(t) > chaveHora(agora)) t = agora;
                      it = memoria->envios.emplace(l.ncontrole, Memoria::Envio{t, minutos}).first;
                  }
                  it->second.vistoEm = minutos;
                  l.enviado = it->second.enviado;
              }
              // Runs after vistoEm was refreshed, so control numbers in this read are kept. One
              // last seen 120 minutes ago stays; at 121 it goes, and would be timed anew if it
              // came back.
              std::erase_if(memoria->envios,
                            [&](const auto& e) { return minutos - e.second.vistoEm > kMinutosLembra; });
              memoria->primeira = false;
              // A first select that throws never gets here, so the limit stays at the last good
              // read and the next one covers the whole gap.
              memoria->leituraAnterior = agora;
              // Oldest first. The control number and table break ties so that orders sent in the
              // same second do not mix, and the stable sort keeps the query's sequencia order
              // within each.
              std::stable_sort(novo->linhas.begin(), novo->linhas.end(),
                               [](const LinhaCozinha& a, const LinhaCozinha& b) {
                                   return std::make_tuple(chaveHora(a.enviado), a.ncontrole, a.numero) <
                                          std::make_tuple(chaveHora(b.enviado), b.ncontrole, b.numero);
                               });
              if (tempos) {
                  // Held lines go into a list of their own, in the query's order. They were not
                  // sent, so they get no time and leave no trace in the memory.
                  const db::ResultSet h = conexao.select(sqlRetidas());
                  const int iTempo = h.columnIndex("tempo");
                  for (const auto& row : h.rows) {
                      LinhaCozinha l = linhaDaLinha(h, row);
                      l.tempo = static_cast<int>(row[static_cast<std::size_t>(iTempo)].asInteger());
                      novo->retidas.push_back(std::move(l));
                  }
              }
              return novo;
          },
          "the kitchen's waiting lines") {}

}  // namespace quorvel
