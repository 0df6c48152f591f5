#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "platform/ui/session.h"
#include "printing/pos_printer.h"
#include "session/app_context.h"
#include "session/cipher.h"
#include "session/params.h"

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
    // The session works on a tab (gcomanda "SIM"), not a table.
    bool modoComanda() const;

    ui::Session& session() const { return *session_; }
    const SessionSettings& settings() const { return context_->settings; }
    const Templates& templates() const { return context_->templates; }

    // ---- fields ----
    std::string gusuario;
    std::string tcaminhobanco;
    std::string tip;
    bool criptografianovadeentrada = false;
    std::string codvendedor;
    std::string gcodatendente;
    std::string gqtdmesas;
    std::string gtemposemconsumo;
    std::string gproducao;
    std::string gqtdcomandas;
    std::string mesaac07, mesaac18, mesaac27, mesaac29, mesaac32;
    std::string caminhoimpressao;
    std::string caminhoimpressaomesa;
    std::string gcomanda;  // "SIM" while the session works on a tab, not a table
    std::string gnumeromesa;
    std::string diversos;
    int tsequencia = 0;
    std::string codcliente, nomecliente, cpfcliente, rgcliente, fonecliente;
    std::string enderecocliente, numeroenderecocliente, bairrocliente, complementocliente, cidadecliente,
        ufcliente;
    std::mt19937 sorteio{std::random_device{}()};  // random service numbers (param105)
    // The operator's parameters loaded at sign-in.
    LinhaParametros clientparam2;

    // ---- components ----
    db::Connection conexaousuarios;
    TCriptografa criptoentradasistema;

    // ---- operations ----
    // Run by the connection each time it is about to connect.
    void conexaousuariosBeforeConnect(db::ConnectParams& p) const;
    // Passing notice in the browser.
    void ExtAlerta(std::string_view Titulo, std::string_view Mensagem);

    // The statement executor: true when the statement ran, false when it failed (nothing shown).
    bool executaSql(const std::string& sql);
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
    std::vector<printing::LinhaNaoImpressa> linhasNaoImpressas(std::string_view numero) const;
    // The shared view of the table states of this session's database.
    std::shared_ptr<VistaMesas> vistaMesas() const;
    // The maps as last drawn, shared by the sessions that show the same; null when each draws its own.
    MapasDesenhados* desenhos() const { return context_->desenhos.get(); }
    // The database this session works in, as its connection attaches to it.
    db::ConnectParams banco() const;
    // The kitchen display of the installation; null when it is off.
    Cozinhas* cozinhas() const { return context_->cozinhas.get(); }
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
    ui::Session* session_;
    std::shared_ptr<const AppContext> context_;
};

}  // namespace quorvel
