/*
 * Reads all table and tab headers with one statement and answers the maps and the menu from the
 * result. sql() builds the statement, le() turns its rows into an EstadoMesas plus an index by
 * number, and VistaPeriodica decides when that runs and whether watchers hear of it. The lookups
 * and counts then work in memory on a state that is no longer written to. VistasMesas hands out
 * one such view per set of connection parameters, created at the first request.
 */
#include "orders/vista_mesas.h"

#include <algorithm>

#include "orders/estado_linha.h"
#include "orders/model.h"
#include "orders/routines.h"
#include "platform/log.h"

namespace quorvel {
namespace {
bool mesmaHora(const db::Value& a, const db::Value& b) {
    // Two nulls are equal and a null differs from a real time, so asTime() below is reached only
    // when both values are present.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a.asTime() == b.asTime();
}
bool mesmaData(const db::Value& a, const db::Value& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a.asDate() == b.asDate();
}
}  // namespace

// mesmoQue() compares the headers through this operator to decide whether watchers are told of a
// change. A field added to the struct but left out here could change without any screen being
// told.
bool CabecalhoMapa::operator==(const CabecalhoMapa& o) const {
    return numero == o.numero && numeromesajunta == o.numeromesajunta && mesafecha == o.mesafecha &&
           mesmaHora(hora, o.hora) && mesmaData(data, o.data) && naoEnviadas == o.naoEnviadas &&
           comanda == o.comanda && listada == o.listada && aberta == o.aberta && resumo == o.resumo;
}

model::EstadoMesa estadoNoMapa(const CabecalhoMapa& c, std::int64_t limiteMinutos, const TimeOfDay& agora) {
    using model::EstadoMesa;
    // The order of the tests is the precedence: a joined table shows as joined even while closing,
    // and both cases are settled before the time is looked at.
    if (c.numeromesajunta != 0) return EstadoMesa::junta;
    if (c.mesafecha == model::kSim) return EstadoMesa::fechamento;
    const long ultimo = c.hora.asTime().msSinceMidnight();
    // The comparison is strict: with a limit of 30 and a last line at 12:00:00, the table is still
    // occupied at 12:30:00.000 and idle one millisecond later. With a last line at 23:50 and the
    // clock at 00:10, 85800000 + 1800000 is not below 600000, so it stays occupied.
    return ultimo + limiteMinutos * 60000 < agora.msSinceMidnight() ? EstadoMesa::ociosa
                                                                    : EstadoMesa::ocupada;
}

// The pointer leads into this state's own vector, so the caller must keep the state alive while
// using it. Zero and negative numbers are not indexed and give null.
const CabecalhoMapa* EstadoMesas::mesa(std::int64_t numero) const {
    auto it = porNumero_.find(numero);
    return it == porNumero_.end() ? nullptr : &cabecalhos[it->second];
}

std::vector<const CabecalhoMapa*> EstadoMesas::comandas() const {
    std::vector<const CabecalhoMapa*> out;
    for (const auto& c : cabecalhos)
        if (c.listada && c.numero && *c.numero > 0) out.push_back(&c);
    // The filter above has already dropped headers without a number, which makes the dereferences
    // valid. Being stable, the sort leaves tabs with equal numbers in the order the database
    // returned them.
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return *a->numero < *b->numero; });
    return out;
}

std::size_t EstadoMesas::qtdComandas() const {
    // Tabs without a positive number count here too, so this can exceed the size of comandas().
    return static_cast<std::size_t>(std::count_if(cabecalhos.begin(), cabecalhos.end(),
                                                  [](const CabecalhoMapa& c) { return c.comanda; }));
}

std::size_t EstadoMesas::qtdMesasAbertas() const {
    // count(numero) leaves out the headers without a number.
    return static_cast<std::size_t>(
        std::count_if(cabecalhos.begin(), cabecalhos.end(),
                      [](const CabecalhoMapa& c) { return c.aberta && c.numero.has_value(); }));
}

// A failed read leaves a state with no headers, in which every table would look free; calling this
// first tells the two apart.
void EstadoMesas::confirma() const {
    if (erro) std::rethrow_exception(erro);
}

// Every header with what each screen asks of it: the table map's state (the time and date of the
// last line by number, else the header's; the lines not sent yet), the tab map's list and the
// menu's two counts, all in one statement so that a refresh costs the same whatever the tables. The
// comparisons stay in SQL so that they mean what the screens' own statements mean (trailing blanks, LIKE).
std::string VistaMesas::sql(bool tempos) {
    const std::string sim = quoted(model::kSim), vazio = quoted("");
    return "select fecorca.numero,coalesce(fecorca.numeromesajunta,0) as numeromesajunta,"
           "coalesce(fecorca.mesafecha," +
           quoted(model::kNao) +
           ") as mesafecha,"
           "coalesce((select max(orcamento.hora) from orcamento where "
           "orcamento.numero=fecorca.numero and orcamento.sequencia="
           "(select max(orc.sequencia) from orcamento orc where orc.numero=orcamento.numero))"
           ",fecorca.hora) as hora,"
           "coalesce((select max(orcamento.data) from orcamento where "
           "orcamento.numero=fecorca.numero and orcamento.sequencia="
           "(select max(orc.sequencia) from orcamento orc where orc.numero=orcamento.numero))"
           ",fecorca.data) as data,"
           "(select count(*) from orcamento where orcamento.numero=fecorca.numero and " +
           orders::linha_sql::naoEnviada() +
           (tempos ? " and " + orders::linha_sql::naoRetida() : std::string()) +
           ") as naoenviadas,"
           "case when fecorca.comanda=" +
           sim +
           " then 1 else 0 end as comanda,"
           "case when coalesce(fecorca.comanda," +
           vazio + ") like " + sim +
           " then 1 else 0 end as listada,"
           "case when fecorca.mesaaberta=" +
           sim + " and coalesce(fecorca.comanda," + vazio + ")<>" + sim +
           " then 1 else 0 end as aberta,"
           "coalesce(resumo.linhas,0) as r_linhas,coalesce(resumo.maiorseq,0) as r_maiorseq,"
           "coalesce(resumo.somaseq,0) as r_somaseq,coalesce(resumo.somaprod,0) as r_somaprod,"
           "coalesce(resumo.somanc,0) as r_somanc,coalesce(resumo.impressas,0) as r_impressas,"
           "coalesce(resumo.prontas,0) as r_prontas,coalesce(resumo.notas,0) as r_notas,"
           "coalesce(resumo.total,0) as r_total,coalesce(resumo.quantidade,0) as r_quantidade "
           "from fecorca left join (select orcamento.numero as numero,count(*) as linhas,"
           "max(orcamento.sequencia) as maiorseq,sum(orcamento.sequencia) as somaseq,"
           "sum(coalesce(orcamento.codigo_produto,0)) as somaprod,sum(coalesce(orcamento.ncontrole,0)) as "
           "somanc,"
           "sum(case when " +
           orders::linha_sql::comTicket() +
           " then 1 else 0 end) as impressas,"
           "sum(case when " +
           orders::linha_sql::pronta() +
           " then 1 else 0 end) as prontas,"
           "sum(char_length(coalesce(orcamento.texto_servico," +
           vazio +
           "))) as notas,"
           "sum(coalesce(orcamento.totalitem,0)) as total,sum(coalesce(orcamento.quantidade,0)) as "
           "quantidade "
           "from orcamento group by orcamento.numero) resumo on resumo.numero=fecorca.numero";
}

// The lambda holds a copy of `tempos` and calls a static method, so a refresh on the base's thread
// touches no member of this derived class. The choice is fixed for the life of the view.
VistaMesas::VistaMesas(db::ConnectParams params, std::shared_ptr<db::AttachmentPool> pool,
                       std::chrono::milliseconds intervalo, bool tempos)
    : VistaPeriodica(
          std::move(params), std::move(pool), intervalo,
          [tempos](db::Connection& conexao) { return le(conexao, tempos); }, "the tables' states") {}

// An exception from the select or from a conversion leaves this method, and atualiza() turns it
// into an error state.
std::shared_ptr<EstadoMesas> VistaMesas::le(db::Connection& conexao, bool tempos) {
    auto novo = std::make_shared<EstadoMesas>();
    const db::ResultSet r = conexao.select(sql(tempos));
    // The names must match the aliases in sql(); positions are looked up once, not per row.
    const int iNumero = r.columnIndex("numero"), iJunta = r.columnIndex("numeromesajunta"),
              iFecha = r.columnIndex("mesafecha"), iHora = r.columnIndex("hora"),
              iComanda = r.columnIndex("comanda"), iListada = r.columnIndex("listada"),
              iAberta = r.columnIndex("aberta"), iData = r.columnIndex("data"),
              iNaoEnviadas = r.columnIndex("naoenviadas"), iLinhas = r.columnIndex("r_linhas"),
              iMaiorSeq = r.columnIndex("r_maiorseq"), iSomaSeq = r.columnIndex("r_somaseq"),
              iSomaProd = r.columnIndex("r_somaprod"), iSomaNc = r.columnIndex("r_somanc"),
              iImpressas = r.columnIndex("r_impressas"), iProntas = r.columnIndex("r_prontas"),
              iNotas = r.columnIndex("r_notas"), iTotal = r.columnIndex("r_total"),
              iQuantidade = r.columnIndex("r_quantidade");
    novo->cabecalhos.reserve(r.rows.size());
    for (const auto& row : r.rows) {
        CabecalhoMapa c;
        if (!row[iNumero].isNull()) c.numero = row[iNumero].asInteger();
        c.numeromesajunta = row[iJunta].asInteger();
        c.mesafecha = row[iFecha].asString();
        c.hora = row[iHora];
        c.data = row[iData];
        c.naoEnviadas = row[iNaoEnviadas].asInteger();
        c.comanda = row[iComanda].asInteger() != 0;
        c.listada = row[iListada].asInteger() != 0;
        c.aberta = row[iAberta].asInteger() != 0;
        // The values are matched to the fields by position, so their order must follow the
        // declaration of ResumoLinhas; two swapped integers would still compile.
        c.resumo =
            ResumoLinhas{row[iLinhas].asInteger(),   row[iMaiorSeq].asInteger(), row[iSomaSeq].asInteger(),
                         row[iSomaProd].asInteger(), row[iSomaNc].asInteger(),   row[iImpressas].asInteger(),
                         row[iProntas].asInteger(),  row[iNotas].asInteger(),    row[iTotal].asFixed(),
                         row[iQuantidade].asFixed()};
        // The size before the push_back is the index this header is about to get: the third row is
        // stored under 2. emplace ignores a number already present, so a duplicate stays in the
        // vector but mesa() finds the first.
        if (c.numero && *c.numero > 0) novo->porNumero_.emplace(*c.numero, novo->cabecalhos.size());
        novo->cabecalhos.push_back(std::move(c));
    }
    return novo;
}

// User and charset are part of the key, so sessions that reach the same path with different users
// get separate views.
std::string chaveDoBanco(const db::ConnectParams& p) {
    return p.host + "|" + std::to_string(p.port) + "|" + p.path + "|" + p.user + "|" + p.charset;
}

std::shared_ptr<VistaMesas> VistasMesas::de(const db::ConnectParams& p) {
    std::lock_guard lock(mutex_);
    auto& v = vistas_[chaveDoBanco(p)];
    // The lock is held through the creation, so two sessions asking at once get the same view.
    // comTempos_ therefore runs under mutex_ and must not call back into this object. If creation
    // throws, the entry stays null and the next request tries again.
    if (!v) v = std::make_shared<VistaMesas>(p, pool_, intervalo_, comTempos_ && comTempos_(p));
    return v;
}

std::uint64_t VistasMesas::leituras() const {
    std::lock_guard lock(mutex_);
    std::uint64_t n = 0;
    // Takes each view's own lock in turn while holding this one, so the sum is not a snapshot of a
    // single instant.
    for (const auto& [k, v] : vistas_) n += v->leituras();
    return n;
}

}  // namespace quorvel
