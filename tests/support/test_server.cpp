#include "test_server.h"

#include <mutex>
#include <set>

#include "app/application.h"

namespace quorvel::test {
namespace {
// The queue files held by the live test servers of this process. A second server on one database
// plays a second Quorvel node, and a node never shares its print queue file with another.
std::mutex filasEmUsoMutex;
std::set<std::string> filasEmUso;

std::string filaLivre(const std::string& arquivo) {
    std::lock_guard lock(filasEmUsoMutex);
    std::string nome = arquivo;
    for (int n = 2; filasEmUso.count(nome); ++n) nome = arquivo + "." + std::to_string(n);
    filasEmUso.insert(nome);
    return nome;
}
}  // namespace

Settings testSettings(const FreshDatabase& db) {
    Settings s;
    s.listen = "127.0.0.1";
    s.port = 0;
    s.dbHost = db.host();
    s.dbPath = db.path();
    s.dbUser = "SYSDBA";
    s.dbPassword = db.password();
    s.signinCipherKey = TestServer::kCipherKey;
    s.passwordScramble = TestServer::kScramble;
    s.webRoot = FreshDatabase::sourceDir() + "/web";
    s.logLevel = log::Level::warn;
    // Tests that are not about guessing may fail sign-ins freely; those that are set limits.
    s.signinDelayAfter = 1000;
    s.signinLockAfter = 1000;
    // Tests write through their own connection and look at the maps at once: the shared view of
    // the tables is read afresh each time, unless a test is about its interval.
    s.mapRefreshMs = 0;
    // The default beside the database would be one file for every test database in the folder.
    s.printerQueueFile = db.sideFile(".fila-impressao.txt");
    s.shiftKeyFile = db.sideFile(".chave-turno");
    s.shiftRevokedFile = db.sideFile(".turnos-revogados.txt");
    return s;
}

TestServer::TestServer(const FreshDatabase& db, std::function<void(Settings&)> adjust, Clock clock,
                       MonitorSettings monitor) {
    Settings s = testSettings(db);
    if (adjust) adjust(s);
    if (!s.printerQueueFile.empty()) fila_ = s.printerQueueFile = filaLivre(s.printerQueueFile);
    log::setLevel(s.logLevel);
    context_ = makeContext(s, s.webRoot);
    ui::Application app = makeApplication(std::shared_ptr<const AppContext>(context_));
    if (clock && context_->cozinhas) context_->cozinhas->usaRelogio(clock);
    if (clock && context_->extensoes) context_->extensoes->usaRelogio(clock);
    if (clock) app.clock = std::move(clock);
    server_ = std::make_unique<Tserver>(s, std::move(app));
    server_->setMonitor(monitorSources(context_), std::move(monitor));
    server_->start();
}

TestServer::~TestServer() {
    server_.reset();
    context_.reset();
    std::lock_guard lock(filasEmUsoMutex);
    filasEmUso.erase(fila_);
}

}  // namespace quorvel::test
