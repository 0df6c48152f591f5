#include "session/tgeral.h"

#include <stdexcept>

#include "platform/format.h"
#include "platform/html.h"
#include "platform/log.h"
#include "session/model.h"
#include "session/routines.h"

namespace quorvel {

Tgeral::Tgeral(ui::Session& session, std::shared_ptr<const AppContext> context)
    : session_(&session), context_(std::move(context)) {
    // UniGUIMainModuleCreate
    criptoentradasistema.setKey(settings().signinCipherKey);
    tcaminhobanco = settings().dbPath;
    tip = settings().dbHost;
    conexaousuarios.beforeConnect = [this](db::ConnectParams& p) { conexaousuariosBeforeConnect(p); };
    if (context_->attachments) conexaousuarios.share(context_->attachments);
    // Whatever this session writes may change a table's state: the maps must not show the state
    // of before. Statements that touch neither headers nor lines cost one refresh at most.
    conexaousuarios.afterWrite = [this] {
        if (context_->mapas) vistaMesas()->invalida();
        if (context_->cozinhas) context_->cozinhas->invalida(banco());
    };
}

db::ConnectParams Tgeral::banco() const {
    db::ConnectParams p = conexaousuarios.params();
    conexaousuariosBeforeConnect(p);
    return p;
}

std::shared_ptr<VistaMesas> Tgeral::vistaMesas() const {
    if (!context_->mapas) throw std::logic_error("the application was wired without the tables' view");
    return context_->mapas->de(banco());
}

Tgeral::~Tgeral() = default;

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

void Tgeral::sequencia() {
    tsequencia = 0;
    sqlsequencia.close();
    sqlsequencia.setSql("select coalesce(max(sequencia),0) as ultima_sequencia from orcamento where numero=" +
                        gnumeromesa);
    try {
        sqlsequencia.open();
    } catch (const std::exception& e) {
        session_->errorReport("Erro ao carregar ultima sequência ", e);
        // Without the number no line may be written: the caller sees tsequencia 0 and stops.
        return;
    }
    tsequencia = static_cast<int>(sqlsequencia.field("ultima_sequencia").asInteger()) + 1;
    sqlsequencia.close();
}

bool Tgeral::executaSql(const std::string& sql) {
    sqlgrava.setSql(sql);
    try {
        sqlgrava.execSql();
        return true;
    } catch (const std::exception& e) {
        // Callers that care look at the answer; a refused header insert is routine.
        log::debug(session_->id(), std::string("statement refused: ") + e.what());
        return false;
    }
}

std::int64_t Tgeral::geraSequencia(std::string_view nome) {
    std::string name = upper(trim(nome));
    if (name.empty()) return 0;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$')) return 0;
    try {
        sqlgenerator.setSql("select gen_id(" + name + ",1) as valor from rdb$database");
        sqlgenerator.open();
        std::int64_t v = sqlgenerator.field("valor").asInteger();
        sqlgenerator.close();
        return v;
    } catch (const std::exception& e) {
        log::warn(session_->id(), "sequence " + name + " could not advance: " + e.what());
        return 0;
    }
}

std::string Tgeral::textoAuditoria(std::string_view historico) const {
    return apostrofoParaAspas(leftChars("USUÁRIO: " + trim(gusuario) + " - " + std::string(historico), 500));
}

bool Tgeral::gravaAuditoria(std::string_view historico) {
    if (historico.empty()) return false;
    const std::string t = textoAuditoria(historico);
    DateTime now = session_->now();
    return executaSql("insert into AUDITORIA(codloja,data,hora,usuario,historico) values(1," +
                      quoted(dataSql(now.date)) + "," + quoted(leftChars(timeText(now.time), 10)) + "," +
                      quoted(gusuario) + "," + quoted(t) + ")");
}

void Tgeral::gravaAuditoria(db::Transaction& t, std::string_view historico) {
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
    auto desistidas = filaImpressao().desistencias(bancoAtual() + "|" + trim(gnumeromesa));
    if (desistidas.empty()) return;
    std::string texto = "<center><b>Pedido não impresso!</b></center>";
    for (const auto& d : desistidas)
        texto += "<br><b>" + html::escape(d.rotulo) +
                 "</b>: a impressora não voltou a tempo e o pedido não foi "
                 "impresso.";
    texto += "<br><br>Avise o setor e chame o responsável.";
    session_->showMessage(Html{texto});
}

std::string Tgeral::desembaralhaSenha(std::string_view senha) {
    if (criptografianovadeentrada) {
        // Without a key no stored password can be in the cipher form.
        if (criptoentradasistema.Key().empty()) return {};
        return criptoentradasistema.CriptoHexToText(senha);
    }
    if (!settings().passwordScramble) return {};
    return desembaralhaOctetos(senha, *settings().passwordScramble);
}

bool Tgeral::modoComanda() const {
    return gcomanda == model::kSim;
}

}  // namespace quorvel
