#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "orders/clientes.h"
#include "orders/mesa.h"
#include "orders/params.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "platform/ui/session.h"
#include "printing/pos_printer.h"
#include "session/app_context.h"
#include "session/cipher.h"
#include "session/mudancas.h"

namespace quorvel {

// The session module: one per browser session. Who is signed in and with which parameters, the
// current table or tab and the customer picked for it, carried from screen to screen; the
// session's database connection, on which each call runs queries of its own (orders/ holds them);
// and the sign-in cipher.
class Tgeral : public ui::SessionModule {
  public:
    Tgeral(ui::Session& session, std::shared_ptr<const AppContext> context);
    ~Tgeral() override;
    static Tgeral& of(ui::Session& s) { return s.module<Tgeral>(); }

    ui::Session& session() const { return *session_; }
    const SessionSettings& settings() const { return context_->settings; }
    const Templates& templates() const { return context_->templates; }

    // ---- who is signed in, and where ----
    std::string gusuario;
    std::string tcaminhobanco;
    std::string tip;
    bool criptografianovadeentrada = false;
    std::string codvendedor;
    std::string gcodatendente;

    // ---- the operator's parameters ----
    // Read at sign-in, for the session (the production tickets, the paper cut, the deletion).
    ParametrosDeEntrada clientparam2;
    // Read again each time the main menu shows (table count, idle limit, the other flags).
    ParametrosDoMenu parametros;

    // ---- the current table or tab ----
    // Tabs after the main menu's "Comanda" or a tap on the tab map, tables after a tap on the
    // table map (gcomanda "SIM" while on tabs).
    bool modoComanda() const { return tipo_ == orders::Tipo::comanda; }
    orders::Tipo tipoAtual() const { return tipo_; }
    void trabalhaComComandas() { tipo_ = orders::Tipo::comanda; }
    void trabalhaComMesas() { tipo_ = orders::Tipo::mesa; }
    // The number a map or the chooser picked (gnumeromesa); none before, or for the new-tab button.
    const std::optional<std::int64_t>& numeroEscolhido() const { return numero_; }
    void escolheNumero(std::optional<std::int64_t> numero) { numero_ = numero; }
    // The table or tab as the services take it. MesaMudou when no number a header may have was
    // picked (a table that is gone has none).
    orders::Mesa mesaAtual() const;
    // The number as the screens write it: its digits, or empty.
    std::string gnumeromesa() const { return numero_ ? std::to_string(*numero_) : std::string(); }
    // The table typed for a new tab tied to a table.
    std::optional<std::int64_t> diversos;

    // The customer picked for the next header this session opens; one pick serves one opening.
    std::optional<orders::Cliente> cliente;

    // What changed that this session's screens may show (session/mudancas.h).
    Mudancas mudancas;

    std::mt19937 sorteio{std::random_device{}()};  // random service numbers (param105)

    // ---- components ----
    db::Connection conexaousuarios;
    TCriptografa criptoentradasistema;

    // ---- operations ----
    // Run by the connection each time it is about to connect.
    void conexaousuariosBeforeConnect(db::ConnectParams& p) const;
    // Passing notice in the browser.
    void ExtAlerta(std::string_view Titulo, std::string_view Mensagem);

    // Writes an audit entry for the operator as part of a unit of work: its failure is the unit's.
    void gravaAuditoria(db::Transaction& t, std::string_view historico);
    std::string textoAuditoria(std::string_view historico) const;
    // A receipt printer on the installation's ports (the forms' ACBrPosPrinter1).
    printing::PosPrinter novaImpressora() const;
    // The database this session works in, as "host:path".
    std::string bancoAtual() const { return tip + ":" + tcaminhobanco; }
    // Tells the waiter of the production tickets of the current table that the print queue gave
    // up on (each is told once).
    void avisaImpressoesDesistidas();
    // The lines of table (or tab) `numero` whose production ticket has not printed yet.
    std::vector<printing::LinhaNaoImpressa> linhasNaoImpressas(std::int64_t numero) const;
    // The shared view of the table states of this session's database.
    std::shared_ptr<VistaMesas> vistaMesas() const;
    bool temVistaMesas() const { return context_->mapas != nullptr; }
    // The maps as last drawn, shared by the sessions that show the same; null when each draws its own.
    MapasDesenhados* desenhos() const { return context_->desenhos.get(); }
    // The same, held by what may outlive the session (the news of a change on a view's thread).
    std::shared_ptr<MapasDesenhados> desenhosPartilhados() const { return context_->desenhos; }
    // The database this session works in, as its connection attaches to it.
    db::ConnectParams banco() const;
    // Who sent each table's lines last (shared by every session of the server).
    orders::UltimosEnvios& ultimosEnvios() const { return *context_->envios; }
    // The kitchen display of the installation; null when it is off.
    Cozinhas* cozinhas() const { return context_->cozinhas.get(); }
    // Quorvel's own tables; null when they are off.
    Extensoes* extensoes() const { return context_->extensoes.get(); }
    // Whether the products sold out count here: the extension is on and its tables are ready in
    // this session's database.
    bool comEsgotados() const;
    // The courses, when they are on and their table is ready in this session's database; null otherwise.
    const orders::Tempos* tempos() const;
    // The printer ports of the installation.
    const printing::PrinterPorts& impressoras() const { return context_->printers; }
    // The queue that tries failed prints again in the background.
    printing::PrintQueue& filaImpressao() const { return *context_->printQueue; }

    // The clear text of a stored password in the scrambled form, given as the bytes stored, or
    // in the cipher form while criptografianovadeentrada is set.
    std::string desembaralhaSenha(std::string_view senha);
    // Failed sign-in attempts of every session (session/signin_guard.h).
    SignInGuard& signinGuard() const { return *context_->signinGuard; }
    // The key of the shift credentials and of the device cookies (null when it could not be had),
    // when credentials end, and those revoked (null when there are no credentials).
    const ChaveTurno* chaveTurno() const { return context_->chaveTurno.get(); }
    const RegrasTurno& regrasTurno() const { return context_->regrasTurno; }
    TurnosRevogados* turnosRevogados() const { return context_->turnosRevogados.get(); }
    // The shift credential of this browser once its operator (and then its waiter) signed in.
    std::optional<Turno> turno;

  private:
    orders::Tipo tipo_ = orders::Tipo::mesa;
    std::optional<std::int64_t> numero_;
    ui::Session* session_;
    std::shared_ptr<const AppContext> context_;
};

}  // namespace quorvel
