/*
 * Keeps a snapshot of all fecorca headers per database and hands it out as a shared pointer to
 * constant data, so readers use it without a lock. Each write raises a generation counter; a
 * snapshot serves while its generation is current and its age is below the interval, otherwise
 * atualiza() reads again. refreshMutex_ lets one refresh run at a time and is taken before mutex_,
 * which guards the fields and is free during the statement and the callbacks. A thread repeats the
 * refresh while somebody watches.
 */
#include "session/vista_mesas.h"

#include <algorithm>

#include "platform/log.h"
#include "session/model.h"
#include "session/routines.h"

namespace quorvel {
namespace {
using Estavel = std::chrono::steady_clock;

// Two nulls are equal and a null differs from any time; asTime() is reached with two real values.
bool mesmaHora(const db::Value& a, const db::Value& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a.asTime() == b.asTime();
}
}  // namespace

// Decides whether the watchers are told of a refresh: a field added to the header but not compared
// here would change without redrawing a map.
bool CabecalhoMapa::operator==(const CabecalhoMapa& o) const {
    return numero == o.numero && numeromesajunta == o.numeromesajunta && mesafecha == o.mesafecha &&
           mesmaHora(hora, o.hora) && comanda == o.comanda && listada == o.listada && aberta == o.aberta;
}

// The pointer leads into this snapshot, so the caller must keep the snapshot's shared pointer
// while using it.
const CabecalhoMapa* EstadoMesas::mesa(std::int64_t numero) const {
    auto it = porNumero_.find(numero);
    return it == porNumero_.end() ? nullptr : &cabecalhos[it->second];
}

std::vector<const CabecalhoMapa*> EstadoMesas::comandas() const {
    std::vector<const CabecalhoMapa*> out;
    for (const auto& c : cabecalhos)
        if (c.listada && c.numero && *c.numero > 0) out.push_back(&c);
    // The filter above has dropped null numbers, so the comparison may dereference them. The
    // stable sort keeps the database's order among equal numbers.
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return *a->numero < *b->numero; });
    return out;
}

// Counts tab headers without a number too, so it can exceed the size of comandas().
std::size_t EstadoMesas::qtdComandas() const {
    return static_cast<std::size_t>(std::count_if(cabecalhos.begin(), cabecalhos.end(),
                                                  [](const CabecalhoMapa& c) { return c.comanda; }));
}

std::size_t EstadoMesas::qtdMesasAbertas() const {
    // count(numero) leaves out the headers without a number.
    return static_cast<std::size_t>(
        std::count_if(cabecalhos.begin(), cabecalhos.end(),
                      [](const CabecalhoMapa& c) { return c.aberta && c.numero.has_value(); }));
}

// Call this before trusting the list: after a failed read it is empty, which would otherwise look
// like every table being free.
void EstadoMesas::confirma() const {
    if (erro) std::rethrow_exception(erro);
}

// Every header with what each screen asks of it: the table map's state (the time of the last line
// by number, else the header's), the tab map's list and the menu's two counts. The comparisons stay
// in SQL so that they mean what the screens' own statements mean (trailing blanks, LIKE).
std::string VistaMesas::sql() {
    const std::string sim = quoted(model::kSim), vazio = quoted("");
    // max(hora) keeps the subquery to one value even if two lines share the highest sequencia. In
    // aberta the coalesce matters: null <> 'SIM' is not true, so an open table with a null comanda
    // would drop out of the count.
    return "select fecorca.numero,coalesce(fecorca.numeromesajunta,0) as numeromesajunta,"
           "coalesce(fecorca.mesafecha," +
           quoted(model::kNao) +
           ") as mesafecha,"
           "coalesce((select max(orcamento.hora) from orcamento where "
           "orcamento.numero=fecorca.numero and orcamento.sequencia="
           "(select max(orc.sequencia) from orcamento orc where orc.numero=orcamento.numero))"
           ",fecorca.hora) as hora,"
           "case when fecorca.comanda=" +
           sim +
           " then 1 else 0 end as comanda,"
           "case when coalesce(fecorca.comanda," +
           vazio + ") like " + sim +
           " then 1 else 0 end as listada,"
           "case when fecorca.mesaaberta=" +
           sim + " and coalesce(fecorca.comanda," + vazio + ")<>" + sim +
           " then 1 else 0 end as aberta "
           "from fecorca";
}

VistaMesas::VistaMesas(db::ConnectParams params, std::shared_ptr<db::AttachmentPool> pool,
                       std::chrono::milliseconds intervalo)
    : intervalo_(std::max(intervalo, std::chrono::milliseconds(0))), conexao_(std::move(params)) {
    if (pool) conexao_.share(std::move(pool));
    // Started last, once the connection has its pool, because the thread may use the connection at
    // once.
    if (intervalo_.count() > 0) vigia_ = std::jthread([this](std::stop_token stop) { vigia(stop); });
}

VistaMesas::~VistaMesas() {
    // The join follows when vigia_ is destroyed, so a refresh under way is waited for.
    vigia_.request_stop();
    acorda_.notify_all();
}

bool VistaMesas::recente(const EstadoMesas* e, std::uint64_t geracao, Estavel::time_point quando,
                         Estavel::time_point agora) const {
    // Call with mutex_ held. The comparison is strict: with 2000 ms an age of 1999 serves and 2000
    // does not, and with an interval of 0 nothing is ever recent.
    return e && geracao == geracao_ && agora - quando < intervalo_;
}

std::shared_ptr<const EstadoMesas> VistaMesas::estado() {
    {
        std::lock_guard lock(mutex_);
        if (recente(estado_.get(), geracaoEstado_, lidoEm_, Estavel::now())) return estado_;
    }
    return atualiza();
}

std::shared_ptr<const EstadoMesas> VistaMesas::ultimo() const {
    std::lock_guard lock(mutex_);
    return estado_;
}

void VistaMesas::invalida() {
    bool agora = false;
    {
        std::lock_guard lock(mutex_);
        ++geracao_;
        acorda_.notify_all();
        // Only noted here, since atualiza() locks mutex_ itself and would block on it inside this
        // scope.
        agora = intervalo_.count() == 0 && !inscritos_.empty();
    }
    // Without an interval there is no thread: the writer reads the view again for the watchers.
    if (agora) atualiza();
}

std::shared_ptr<const EstadoMesas> VistaMesas::atualiza() {
    // One refresh at a time: whoever waited here takes the one that just ended when it will do.
    std::lock_guard refresh(refreshMutex_);
    std::uint64_t geracao;
    // Age counts from before the statement, so a slow read does not make its data look younger.
    const auto inicio = Estavel::now();
    {
        std::lock_guard lock(mutex_);
        if (recente(estado_.get(), geracaoEstado_, lidoEm_, inicio)) return estado_;
        // Taken before the read. If a write raises the counter from 7 to 8 meanwhile, the result
        // is stored under 7 and the next reader refreshes again.
        geracao = geracao_;
    }
    auto novo = std::make_shared<EstadoMesas>();
    try {
        const db::ResultSet r = conexao_.select(sql());
        const int iNumero = r.columnIndex("numero"), iJunta = r.columnIndex("numeromesajunta"),
                  iFecha = r.columnIndex("mesafecha"), iHora = r.columnIndex("hora"),
                  iComanda = r.columnIndex("comanda"), iListada = r.columnIndex("listada"),
                  iAberta = r.columnIndex("aberta");
        novo->cabecalhos.reserve(r.rows.size());
        for (const auto& row : r.rows) {
            CabecalhoMapa c;
            if (!row[iNumero].isNull()) c.numero = row[iNumero].asInteger();
            c.numeromesajunta = row[iJunta].asInteger();
            c.mesafecha = row[iFecha].asString();
            c.hora = row[iHora];
            c.comanda = row[iComanda].asInteger() != 0;
            c.listada = row[iListada].asInteger() != 0;
            c.aberta = row[iAberta].asInteger() != 0;
            // Runs before push_back, so size() is the position this row will get. emplace keeps an
            // existing entry, so the first of two headers with the same number wins.
            if (c.numero && *c.numero > 0) novo->porNumero_.emplace(*c.numero, novo->cabecalhos.size());
            novo->cabecalhos.push_back(std::move(c));
        }
    } catch (const std::exception& e) {
        log::warn("", std::string("the tables' states could not be read: ") + e.what());
        // Rows read before the failure are dropped, so no partial list is taken for a whole one.
        novo->cabecalhos.clear();
        novo->porNumero_.clear();
        novo->erro = std::current_exception();
        novo->textoErro = e.what();
    }
    std::vector<std::function<void()>> avisos;
    {
        std::lock_guard lock(mutex_);
        ++leituras_;
        // Each failed read makes a new exception object, so errors are compared by presence and
        // message; the same failure repeated is not announced again.
        const bool mudou = !estado_ || estado_->cabecalhos != novo->cabecalhos ||
                           static_cast<bool>(estado_->erro) != static_cast<bool>(novo->erro) ||
                           estado_->textoErro != novo->textoErro;
        estado_ = novo;
        geracaoEstado_ = geracao;
        lidoEm_ = inicio;
        if (mudou)
            for (const auto& [id, f] : inscritos_) avisos.push_back(f);
    }
    // Runs on copies without mutex_, so a callback can call ultimo(), and may still run just after
    // its handle is gone. refreshMutex_ is still held: a callback that called estado() could wait
    // for itself.
    for (auto& f : avisos) {
        try {
            f();
        } catch (const std::exception& e) {
            log::warn("", std::string("a map could not be told of a change: ") + e.what());
        }
    }
    return novo;
}

void VistaMesas::vigia(std::stop_token stop) {
    const auto periodo = intervalo_;
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!acorda_.wait(lock, stop, [&] { return !inscritos_.empty(); })) break;
        // Counts from the last read, whoever made it: with 2000 ms and a state 500 ms old, the
        // wait is 1500 ms. Without a state it reads at once.
        const auto prazo = estado_ ? lidoEm_ + periodo : Estavel::now();
        acorda_.wait_until(lock, stop, prazo,
                           [&] { return geracao_ != geracaoEstado_ || inscritos_.empty(); });
        if (stop.stop_requested()) break;
        // The last watcher left during the wait, so go back to sleeping without a read.
        if (inscritos_.empty()) continue;
        // atualiza() takes refreshMutex_ and then mutex_; entering it with mutex_ held would block
        // this thread on itself.
        lock.unlock();
        atualiza();
        lock.lock();
    }
}

// The new watcher is not called with the current state; it hears of the next change.
std::unique_ptr<VistaMesas::Inscricao> VistaMesas::inscreve(const std::shared_ptr<VistaMesas>& vista,
                                                            std::function<void()> mudou) {
    std::lock_guard lock(vista->mutex_);
    const std::uint64_t id = vista->proximaInscricao_++;
    vista->inscritos_.emplace(id, std::move(mudou));
    vista->acorda_.notify_all();
    return std::unique_ptr<Inscricao>(new Inscricao(vista, id));
}

void VistaMesas::desinscreve(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    inscritos_.erase(id);
    // Wakes the thread from its timed wait so that it can notice that nobody is left.
    acorda_.notify_all();
}

VistaMesas::Inscricao::~Inscricao() {
    // The handle holds the view weakly: it does not keep the view alive, and there is nothing to
    // undo once the view is gone.
    if (auto v = vista_.lock()) v->desinscreve(id_);
}

std::uint64_t VistaMesas::leituras() const {
    std::lock_guard lock(mutex_);
    return leituras_;
}

std::shared_ptr<VistaMesas> VistasMesas::de(const db::ConnectParams& p) {
    const std::string chave =
        p.host + "|" + std::to_string(p.port) + "|" + p.path + "|" + p.user + "|" + p.charset;
    // Held through the creation, so two sessions arriving together get the same view. It keeps the
    // first caller's parameters and stays in the map as long as this object lives.
    std::lock_guard lock(mutex_);
    auto& v = vistas_[chave];
    if (!v) v = std::make_shared<VistaMesas>(p, pool_, intervalo_);
    return v;
}

// Takes each view's mutex while holding the map's, so code that holds a view's mutex must not call
// this.
std::uint64_t VistasMesas::leituras() const {
    std::lock_guard lock(mutex_);
    std::uint64_t n = 0;
    for (const auto& [k, v] : vistas_) n += v->leituras();
    return n;
}

}  // namespace quorvel
