#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/log.h"

namespace quorvel {

// [monitor]: the health and metrics pages.
struct MonitorSettings {
    bool healthz = true;  // GET /healthz
    bool metrics = true;  // GET /metrics (Prometheus text format)
    // "ADDRESS:PORT" of a plain HTTP listener of their own; empty: the waiters' port.
    std::string listen;
    // A probe of the database that has not answered by then makes /healthz say so.
    int databaseTimeoutSeconds = 5;
};

// Settings of the installation: a TOML file given by --config, each key overridable by an
// environment variable QUORVEL_<SECTION>_<KEY> (QUORVEL_DATABASE_PASSWORD, ...).
struct Settings {
    // [server]
    std::string listen = "0.0.0.0";
    int port = 8077;
    int sessionTimeoutMinutes = 30;
    bool tls = false;
    std::string tlsRoot = "root.pem";
    std::string tlsCert = "cert.pem";
    std::string tlsKey = "key.pem";
    std::string
        webRoot;  // folder with client/, templates/, files/, assets/; found next to the program when empty
    int maxSessions = 500;        // live sessions of the whole server
    int requestWaitSeconds = 20;  // a request its session has not answered by then is told to come again
    // Sessions that have not signed in (yet): a budget of their own, per client address and in
    // all, the oldest ended when a new one needs its place; and how long one may stay silent.
    int maxSigninSessionsPerAddress = 20;
    int maxSigninSessions = 100;
    int signinIdleSeconds = 180;
    // The connections of the waiters' port: how long a request head and a body may take to
    // arrive, and how many may be open, per client address and in all.
    int headTimeoutSeconds = 10;
    int bodyTimeoutSeconds = 30;
    int maxConnectionsPerAddress = 64;
    int maxConnections = 1000;

    // [database]
    std::string dbHost = "localhost";  // empty: embedded engine on a local file
    int dbPort = 3050;
    std::string dbPath = "c:\\brumelw\\banco\\brumel.fdb";
    // database.path is given (in the file or the environment): the installation is configured.
    // Until then the program serves only "not configured" and waits for the file to name it.
    bool databaseNamed = false;
    std::string dbUser = "sysdba";
    std::string dbPassword;
    std::string dbCharset = "UTF8";
    int dbCallTimeoutSeconds = 30;  // a call the server has not answered by then is cancelled; 0: never
    int mapRefreshMs = 1000;        // how old the shared view of the tables may be when a map reads it

    // [security]
    std::string signinCipherKey;          // key of the cipher form of stored passwords
    std::optional<int> passwordScramble;  // constant of the scrambled form of stored passwords
    // Failed sign-ins that cost nothing (each key of session/signin_guard.h counts its own) ...
    int signinDelayAfter = 5;
    // ... that lock an operator at one address, a session, a browser that signed in before ...
    int signinLockAfter = 20;
    int signinLockMinutes = 5;  // ... for this long
    // The shift credential that brings a signed-in phone back to its main menu after a restart:
    // it ends at this hour of the day, or after this many hours without use (0: none given).
    int shiftEndsAtHour = 6;
    int shiftIdleHours = 4;
    std::string shiftKeyFile;      // the key that signs them; empty: the default file (see stateFile)
    std::string shiftRevokedFile;  // those revoked before their shift ended; empty: the default file

    // [printers]
    std::map<std::string, std::string> printerMap;  // stored path (upper case) -> local path or tcp:host:port
    int printerTimeoutSeconds = 5;
    int printerRetryMinutes = 5;
    // The file that keeps the print queue across restarts; empty: the default file (see
    // printQueueFile).
    std::string printerQueueFile;
    bool printerQueueInMemory = false;  // no file at all: a stop loses the tickets still waiting

    // [kitchen]
    bool kitchenDisplay = false;  // the kitchen display at /cozinha, which writes orcamento.produziu
    // Station name -> printer path as the back office stores it (the route of its tickets).
    std::map<std::string, std::string> kitchenStations;
    // Stations shown on a display instead of paper: their tickets are claimed and never printed.
    std::vector<std::string> kitchenDisplayOnly;
    int kitchenWarnMinutes = 10;   // an order waiting this long turns yellow ...
    int kitchenLateMinutes = 20;   // ... and this long red
    int kitchenRecallMinutes = 5;  // how long what was marked ready can be taken back
    // A note holding one of these (case and accents folded) stands out on the cards.
    std::vector<std::string> kitchenAlertWords{"ALERGIA",    "ALÉRGICO",    "ALÉRGICA",
                                               "SEM GLÚTEN", "SEM LACTOSE", "CELÍACO",
                                               "CELÍACA",    "INTOLERANTE", "INTOLERÂNCIA"};

    // [extensions]
    // Quorvel's own tables (QV_...) in the back office's database, and what they hold: the
    // products sold out. Off: nothing is created and Quorvel keeps no state of its own.
    bool ownTables = false;
    // [courses] (with own_tables): the names of courses 1, 2, ... and the course each product group
    // (produtos.grupo) takes. No group: courses are off.
    std::vector<std::string> courseNames{"Entrada", "Principal", "Sobremesa"};
    std::map<std::int64_t, int> courseGroups;

    // [monitor]
    MonitorSettings monitor;
    // [log]
    log::Level logLevel = log::Level::info;

    // The keys of the file that no setting reads (most often a typing error that would silently
    // leave the default in place), one message each.
    std::vector<std::string> unknownKeys;

    // Reads the file (when not empty) and the environment, once; errors name the key.
    static Settings load(const std::string& file, const std::map<std::string, std::string>& env);
    // Problems worth one clear line at start (missing secrets); never the secrets themselves.
    std::vector<std::string> warnings() const;
};

// Reads only [monitor] from the settings file and QUORVEL_MONITOR_*.
MonitorSettings loadMonitorSettings(const std::string& file, const std::map<std::string, std::string>& env);

// A file of the server's own state named `nome`: in $STATE_DIRECTORY (the service's state
// folder), else beside the embedded database's file, else under data/ in the working folder.
std::string stateFile(const Settings& s, const std::map<std::string, std::string>& env, const char* nome);
// Where the print queue is kept: printers.queue_file when set, else the state file
// fila-impressao.txt. Empty only with printers.queue_in_memory.
std::string printQueueFile(const Settings& s, const std::map<std::string, std::string>& env);
// The key of the shift credentials: security.shift_key_file when set, else the state file
// chave-turno.
std::string shiftKeyFile(const Settings& s, const std::map<std::string, std::string>& env);

// The list of the revoked shift credentials: security.shift_revoked_file when set, else the state
// file turnos-revogados.txt.
std::string shiftRevokedFile(const Settings& s, const std::map<std::string, std::string>& env);

// The printer paths (trimmed, upper case) of the kitchen stations shown on a display instead of
// paper (kitchen.display_only, with the display on): nothing prints there.
std::set<std::string> displayOnlyPaths(const Settings& s);

// The environment of this process as a map.
std::map<std::string, std::string> processEnvironment();

}  // namespace quorvel
