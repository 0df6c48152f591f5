#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/session.h"
#include "printing/pos_printer.h"
#include "session/app_context.h"
#include "session/cipher.h"

namespace quorvel {

// The session module: one per browser session. Owns the session's database connection, the
// named query components the screens borrow, the sign-in cipher and the fields that carry the
// operator, the waiter, the parameters and the current table or tab from screen to screen.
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

    // Declared by the back office's module and kept for the screens that may come to use them.
    std::string resultadoconsulta, filtro, filtro1, inst_consulta1, inst_consulta2, inst_consulta3,
        inst_consulta4, inst_consulta_and, inst_consulta5, cod_consulta, gporta, ghost, gbanco, guser,
        gsenhahost, nomevendedor, emailvendedor, fonevendedor, tipodistribuidor, titulodosite, datahoje;
    bool consultaclientes = false;
    int codloja = 0, tnumeropedido = 0, tipoconexaopdv = 0;

    // ---- components ----
    db::Connection conexaousuarios;
    db::Query sqlprodutos{conexaousuarios, "sqlprodutos"};
    db::Query sqlorcamento{conexaousuarios, "sqlorcamento"};
    db::Query sqlgrava{conexaousuarios, "sqlgrava"};
    db::Query sqlfecorca{conexaousuarios, "sqlfecorca"};
    db::Query sqldiversos{conexaousuarios, "sqldiversos"};
    db::Query sqlpedidospendentes{conexaousuarios, "sqlpedidospendentes"};
    db::Query sqlvendedor{conexaousuarios, "sqlvendedor"};
    db::Query sqltrocamesa{conexaousuarios, "sqltrocamesa"};
    db::Query sqlgrupos{conexaousuarios, "sqlgrupos"};
    db::Query sqlcomandas{conexaousuarios, "sqlcomandas"};
    db::Query sqlsequencia{conexaousuarios, "sqlsequencia"};
    db::Query sqlmesas{conexaousuarios, "sqlmesas"};
    db::Query sqlgrade{conexaousuarios, "sqlgrade"};
    db::Query sqlusuarios{conexaousuarios, "sqlusuarios"};
    db::Query sqlgenerator{conexaousuarios, "sqlgenerator"};
    db::Query sqlclientlojas{conexaousuarios, "sqlclientlojas"};
    db::Query sqlitens{conexaousuarios, "sqlitens"};
    db::Query sqlclientes{conexaousuarios, "sqlclientes"};
    db::Query sqlparammesaacc27{conexaousuarios, "sqlparammesaacc27"};
    db::Query sqlparams{conexaousuarios, "sqlparams"};
    db::Query sqlinsert{conexaousuarios, "sqlinsert"};
    TCriptografa criptoentradasistema;
    db::Query clientparam2{conexaousuarios, "clientparam2"};
    db::Query sqlImprimirConta{conexaousuarios, "sqlImprimirConta"};

    // ---- operations ----
    // Run by the connection each time it is about to connect.
    void conexaousuariosBeforeConnect(db::ConnectParams& p) const;
    // Passing notice in the browser.
    void ExtAlerta(std::string_view Titulo, std::string_view Mensagem);
    // Next line number of the current table or tab into tsequencia.
    void sequencia();

    // The statement executor: true when the statement ran, false when it failed (nothing shown).
    bool executaSql(const std::string& sql);
    // Advances a database sequence by one and answers the new value; 0 on any failure.
    std::int64_t geraSequencia(std::string_view nome);
    // Writes an audit entry for the operator; false when it could not be written.
    bool gravaAuditoria(std::string_view historico);
    // The same entry as part of a unit of work: its failure is the unit's.
    void gravaAuditoria(db::Transaction& t, std::string_view historico);
    std::string textoAuditoria(std::string_view historico) const;
    // A receipt printer on the installation's ports (the forms' ACBrPosPrinter1).
    printing::PosPrinter novaImpressora() const;
    // The database this session works in, as "host:path".
    std::string bancoAtual() const { return tip + ":" + tcaminhobanco; }
    // Tells the waiter of the production tickets of the current table that the print queue gave
    // up on (each is told once).
    void avisaImpressoesDesistidas();
    // The shared view of the table states of this session's database.
    std::shared_ptr<VistaMesas> vistaMesas() const;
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
    // Failed sign-in attempts of every session, by session and by client address.
    SignInGuard& signinGuard() const { return *context_->signinGuard; }
    // The key of the shift credentials (null when they are off) and when they end.
    const ChaveTurno* chaveTurno() const { return context_->chaveTurno.get(); }
    const RegrasTurno& regrasTurno() const { return context_->regrasTurno; }
    // The shift credential of this browser once its operator (and then its waiter) signed in.
    std::optional<Turno> turno;

  private:
    ui::Session* session_;
    std::shared_ptr<const AppContext> context_;
};

}  // namespace quorvel
