#pragma once
#include <memory>
#include <optional>
#include <string>

#include "orders/envios.h"
#include "orders/vista_mesas.h"
#include "platform/db/connection.h"
#include "printing/port.h"
#include "printing/print_queue.h"
#include "session/cozinhas.h"
#include "session/extensoes.h"
#include "session/mapas_desenhados.h"
#include "session/signin_guard.h"
#include "session/turno.h"
#include "session/turnos_revogados.h"

namespace quorvel {

// HTML pages the screens fill in, read once at start from the web folder's templates.
struct Templates {
    std::string signin;   // the sign-in page of Tfacesso
    std::string cliente;  // the customer page of Tfcliente
};

// What a session needs of the installation's settings: the database it attaches to unless the
// sign-in page names another, and the keys of the stored passwords.
struct SessionSettings {
    std::string dbHost;  // empty: embedded engine on a local file
    int dbPort = 3050;
    std::string dbPath;
    std::string dbUser;
    std::string dbPassword;
    std::string dbCharset;
    std::string signinCipherKey;          // key of the cipher form of stored passwords
    std::optional<int> passwordScramble;  // constant of the scrambled form of stored passwords
};

// What every session shares: its settings, the page templates, the attachments to the
// database, the printer ports of the installation, the queue of prints that failed and are
// tried again, and the view of the tables' states that the maps read. Made where the application is wired
// together (app/application.h).
struct AppContext {
    SessionSettings settings;
    std::shared_ptr<db::AttachmentPool> attachments;
    Templates templates;
    printing::PrinterPorts printers;
    std::shared_ptr<printing::PrintQueue> printQueue;
    std::shared_ptr<SignInGuard> signinGuard;
    // The shared view of the table states, one per database.
    std::shared_ptr<VistasMesas> mapas;
    // The maps as last drawn, for the sessions that show the same (null: each draws its own).
    std::shared_ptr<MapasDesenhados> desenhos;
    // The key of the shift credentials and of the device cookies (null: none are given or
    // taken), when credentials end, and those revoked (null when credentials are off).
    std::shared_ptr<const ChaveTurno> chaveTurno;
    RegrasTurno regrasTurno;
    std::shared_ptr<TurnosRevogados> turnosRevogados;
    // The kitchen display (kitchen.display): null when it is off, and then nothing of it runs.
    std::shared_ptr<Cozinhas> cozinhas;
    // Quorvel's own tables ([extensions] own_tables): null when they are off, and then nothing of
    // them runs.
    std::shared_ptr<Extensoes> extensoes;
    // Who sent each table's lines last, for a colleague's "Enviar" that finds nothing left.
    std::shared_ptr<orders::UltimosEnvios> envios = std::make_shared<orders::UltimosEnvios>();
};

}  // namespace quorvel
