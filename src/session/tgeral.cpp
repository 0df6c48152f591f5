/*
 * Ties one browser session to the services shared through AppContext. Its connection is given
 * host, path and credentials just before it connects, and banco() builds the same parameters to
 * pick the shared view, the kitchen display's data and the extension tables of that database. Each
 * write through the connection invalidates those shared views. Print queue entries are found by
 * database and table number. Optional services may be null and are tested before use.
 */
#include "session/tgeral.h"

#include <stdexcept>

#include "orders/cabecalho_travado.h"
#include "orders/model.h"
#include "orders/routines.h"
#include "platform/format.h"
#include "platform/html.h"
#include "platform/log.h"

namespace quorvel {

// context_ must be set before the body runs, since settings() reads through it. Both callbacks
// capture this and live in a member of the same object, so they go when it goes.
Tgeral::Tgeral(ui::Session& session, std::shared_ptr<const AppContext> context)
    : session_(&session), context_(std::move(context)) {
    criptoentradasistema.setKey(settings().signinCipherKey);
    tcaminhobanco = settings().dbPath;
    tip = settings().dbHost;
    conexaousuarios.beforeConnect = [this](db::ConnectParams& p) { conexaousuariosBeforeConnect(p); };
    if (context_->attachments) conexaousuarios.share(context_->attachments);
    // Whatever this session writes may change a table's state: the maps must not show the state
    // of before. Statements that touch neither headers nor lines cost one refresh at most.
    conexaousuarios.afterWrite = [this] {
        // The test comes first because vistaMesas() throws when there is no view, which would turn
        // a finished write into an error.
        if (context_->mapas) vistaMesas()->invalida();
        if (context_->cozinhas) context_->cozinhas->invalida(banco());
    };
}

// Filled in by the same routine as a real connect, so it names the right database even before the
// first connection.
db::ConnectParams Tgeral::banco() const {
    db::ConnectParams p = conexaousuarios.params();
    conexaousuariosBeforeConnect(p);
    return p;
}

// Callers that can do without the view ask temVistaMesas() first.
std::shared_ptr<VistaMesas> Tgeral::vistaMesas() const {
    if (!context_->mapas) throw std::logic_error("the application was wired without the tables' view");
    return context_->mapas->de(banco());
}

bool Tgeral::comEsgotados() const {
    return context_->extensoes && context_->extensoes->prontas(banco());
}

// The cheap tests come before prontas(), which is given the database. The pointer leads into the
// shared Extensoes object, so it must not be kept beyond the context.
const orders::Tempos* Tgeral::tempos() const {
    Extensoes* e = context_->extensoes.get();
    if (!e || !e->tempos().ligados() || !e->prontas(banco())) return nullptr;
    return &e->tempos();
}

Tgeral::~Tgeral() = default;

// Host and path come from this session's fields, the rest from the settings; a change to tip or
// tcaminhobanco shows in banco() at once and in the connection when it next connects.
void Tgeral::conexaousuariosBeforeConnect(db::ConnectParams& p) const {
    p.host = tip;
    p.port = settings().dbPort;
    p.path = tcaminhobanco;
    p.user = settings().dbUser;
    p.password = settings().dbPassword;
    p.charset = settings().dbCharset;
}

void Tgeral::ExtAlerta(std::string_view Titulo, std::string_view Mensagem) {
    session_->notice(Titulo, Mensagem);
}

// The cut to 500 counts the operator's prefix too, so a long text loses its end and not the name.
std::string Tgeral::textoAuditoria(std::string_view historico) const {
    return apostrofoParaAspas(leftChars("USUÁRIO: " + trim(gusuario) + " - " + std::string(historico), 500));
}

void Tgeral::gravaAuditoria(db::Transaction& t, std::string_view historico) {
    // Read once, so date and time belong to the same moment even around midnight.
    const DateTime now = session_->now();
    t.execute("insert into AUDITORIA(codloja,data,hora,usuario,historico) values(1,?,?,?,?)",
              {dataSql(now.date), leftChars(timeText(now.time), 10), gusuario, textoAuditoria(historico)});
}

printing::PosPrinter Tgeral::novaImpressora() const {
    printing::PosPrinter p(context_->printers);
    p.setSessao(session_->id());
    return p;
}

void Tgeral::avisaImpressoesDesistidas() {
    // The key is "host:path|number", as in linhasNaoImpressas; both must match what was queued.
    auto desistidas = filaImpressao().desistencias(bancoAtual() + "|" + gnumeromesa());
    if (desistidas.empty()) return;
    std::string texto = "<center><b>Pedido não impresso!</b></center>";
    for (const auto& d : desistidas)
        texto += "<br><b>" + html::escape(d.rotulo) +
                 "</b>: a impressora não voltou a tempo e o pedido não foi "
                 "impresso.";
    texto += "<br><br>Avise o setor e chame o responsável.";
    session_->showMessage(Html{texto});
}

std::vector<printing::LinhaNaoImpressa> Tgeral::linhasNaoImpressas(std::int64_t numero) const {
    // Named as the production service names the table in the queue.
    return filaImpressao().naoImpressas(bancoAtual() + "|" + std::to_string(numero));
}

// Answers an empty text when the form in use has no key or scramble configured.
std::string Tgeral::desembaralhaSenha(std::string_view senha) {
    if (criptografianovadeentrada) {
        // Without a key no stored password can be in the cipher form.
        if (criptoentradasistema.Key().empty()) return {};
        return criptoentradasistema.CriptoHexToText(senha);
    }
    if (!settings().passwordScramble) return {};
    return desembaralhaOctetos(senha, *settings().passwordScramble);
}

// With no number picked, or one numeroValido rejects, it throws, so services get a Mesa with a
// valid number and the current type.
orders::Mesa Tgeral::mesaAtual() const {
    auto n = numero_ ? numeroValido(std::to_string(*numero_)) : std::nullopt;
    if (!n) throw MesaMudou();
    return orders::Mesa{*n, tipo_};
}

}  // namespace quorvel
