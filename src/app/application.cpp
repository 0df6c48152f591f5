/*
 * Turns the installation's settings into one shared AppContext and ties the session platform's
 * callbacks to it. makeContext creates the database pool first, then the print queue, table maps
 * and optional kitchen and course parts that hold on to that pool. makeApplication gives the
 * finished context to the sessions as a pointer to const, and monitorSources hands the same queue
 * and pool to the health and metrics pages. The kitchen and extension pointers stay null when
 * their settings are off, so the code here tests them before use.
 */
#include "app/application.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "orders/producao.h"
#include "platform/format.h"
#include "platform/log.h"
#include "screens/kitchen/entrada_cozinha.h"
#include "screens/kitchen/fcozinha.h"
#include "screens/menu/fmain.h"
#include "screens/signin/facesso.h"
#include "server/settings.h"
#include "session/entrada.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {
// Binary mode hands the bytes on unchanged. A file that cannot be opened throws, so the context is
// not built with an empty page.
std::string readTemplate(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the page template " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

Templates loadTemplates(const std::filesystem::path& webRoot) {
    auto dir = webRoot / "templates";
    Templates t;
    t.signin = readTemplate(dir / "signin.html");
    // Optional, unlike signin.html: without the file the field keeps its default and loading goes
    // on.
    if (std::filesystem::exists(dir / "cliente.html")) t.cliente = readTemplate(dir / "cliente.html");
    return t;
}

// The callbacks that need the context capture the shared pointer by value, so it lives as long as
// the returned application does, even if the caller drops its own.
ui::Application makeApplication(std::shared_ptr<const AppContext> context) {
    ui::Application app;
    app.makeModule = [context](ui::Session& s) -> std::unique_ptr<ui::SessionModule> {
        auto geral = std::make_unique<Tgeral>(s, context);
        // Any session may sign in as a waiter, whom the kitchen tells what is ready.
        if (context->cozinhas) context->cozinhas->registra(s.shared_from_this());
        return geral;
    };
    app.start = [context](ui::Session& s) {
        // Tested first, so a kitchen page does not go through the waiter's shift below. With the
        // kitchen display off its address falls through to the ordinary start.
        if (context->cozinhas && paginaDaCozinha(s.entry())) return abreCozinha(s);
        // A browser signed in before (a restart, a session that ended) goes back to its main menu.
        if (entrada::retomaTurno(Tgeral::of(s)))
            s.form<Tfmain>().show();
        else
            s.form<Tfacesso>().show();
    };
    app.stillSignedIn = [](ui::Session& s) { return entrada::turnoVivo(Tgeral::of(s)); };
    app.afterEvent = [](ui::Session& s) {
        entrada::renovaTurno(Tgeral::of(s));
        // Only a session that holds the kitchen form renews the kitchen's shift as well.
        if (s.findForm<Tfcozinha>()) entrada::renovaTurnoCozinha(Tgeral::of(s));
    };
    app.signsIn = [](const ui::Form& f) {
        return dynamic_cast<const Tfmain*>(&f) != nullptr || dynamic_cast<const Tfcozinha*>(&f) != nullptr;
    };
    return app;
}

std::shared_ptr<AppContext> makeContext(const Settings& settings, const std::filesystem::path& webRoot) {
    auto context = std::make_shared<AppContext>();
    context->settings = SessionSettings{.dbHost = settings.dbHost,
                                        .dbPort = settings.dbPort,
                                        .dbPath = settings.dbPath,
                                        .dbUser = settings.dbUser,
                                        .dbPassword = settings.dbPassword,
                                        .dbCharset = settings.dbCharset,
                                        .signinCipherKey = settings.signinCipherKey,
                                        .passwordScramble = settings.passwordScramble};
    // Must come before the resolver, maps, kitchen and extensions below: each copies this pointer
    // when it is built, and would keep a null one if it were set later.
    context->attachments =
        std::make_shared<db::AttachmentPool>(8, std::chrono::seconds(60), std::chrono::seconds(5),
                                             std::chrono::seconds(settings.dbCallTimeoutSeconds));
    context->templates = loadTemplates(webRoot);
    auto timeouts = printing::PortTimeouts::forSeconds(settings.printerTimeoutSeconds);
    context->printers = printing::PrinterPorts(settings.printerMap, timeouts);
    printing::PrintQueue::Options retry;
    // A negative setting counts as zero: -5 gives a limit of 0 minutes, not a negative duration.
    retry.prazo = std::chrono::minutes(std::max(0, settings.printerRetryMinutes));
    retry.timeouts = timeouts;
    retry.arquivo = printQueueFile(settings, processEnvironment());
    context->printQueue = std::make_shared<printing::PrintQueue>(retry);
    // Tickets whose unit of work may not have committed are decided by the database they name,
    // attached with the installation's credentials, on the sessions' pool (its calls are watched).
    db::ConnectParams base;
    base.port = settings.dbPort;
    base.user = settings.dbUser;
    base.password = settings.dbPassword;
    base.charset = settings.dbCharset;
    // Captures copies of base and the pool, since the queue outlives this function's locals.
    // Capturing the context instead would form a cycle, as the context owns the queue that keeps
    // this lambda.
    context->printQueue->setResolvedor([base, pool = context->attachments](const printing::Testemunha& w) {
        return orders::decide(w, base, pool);
    });
    SignInGuard::Limits limits;
    limits.delayAfter = settings.signinDelayAfter;
    limits.lockAfter = settings.signinLockAfter;
    limits.lock = std::chrono::minutes(settings.signinLockMinutes);
    context->signinGuard = std::make_shared<SignInGuard>(limits);
    context->mapas =
        std::make_shared<VistasMesas>(context->attachments, std::chrono::milliseconds(settings.mapRefreshMs));
    context->desenhos = std::make_shared<MapasDesenhados>();
    if (settings.kitchenDisplay) {
        ConfiguracaoCozinha cozinha{.estacoes = {},
                                    .minutosAtencao = settings.kitchenWarnMinutes,
                                    .minutosAtraso = settings.kitchenLateMinutes,
                                    .minutosDesfaz = settings.kitchenRecallMinutes,
                                    .palavrasAlerta = settings.kitchenAlertWords};
        for (const auto& [nome, caminho] : settings.kitchenStations) {
            const auto& so = settings.kitchenDisplayOnly;
            // The last field is true when the station's name is also in the display-only list:
            // with stations Bar and Grill and only Grill listed, Bar gets false and Grill true.
            cozinha.estacoes.push_back({nome, caminho, std::find(so.begin(), so.end(), nome) != so.end()});
        }
        context->cozinhas = std::make_shared<Cozinhas>(std::move(cozinha), context->attachments,
                                                       std::chrono::milliseconds(settings.mapRefreshMs));
    }
    if (settings.ownTables)
        context->extensoes = std::make_shared<Extensoes>(
            context->attachments, std::chrono::milliseconds(settings.mapRefreshMs),
            orders::Tempos{settings.courseNames, settings.courseGroups});
    if (context->extensoes && context->extensoes->tempos().ligados()) {
        // The maps do not count a held line as one forgotten unsent; the kitchen shows it waiting.
        auto comTempos = [ext = std::weak_ptr<Extensoes>(context->extensoes)](const db::ConnectParams& p) {
            // The weak pointer keeps the maps and the kitchen from holding the extensions alive
            // through this callback. Once they are gone the answer is false, as when prontas says
            // no.
            auto e = ext.lock();
            return e && e->prontas(p);
        };
        context->mapas->usaTempos(comTempos);
        if (context->cozinhas) context->cozinhas->usaTempos(comTempos);
    }
    context->regrasTurno =
        RegrasTurno{.horaFim = settings.shiftEndsAtHour, .horasOciosas = settings.shiftIdleHours};
    // The key signs the device cookies too, which count even without credentials.
    const std::string arquivo = shiftKeyFile(settings, processEnvironment());
    try {
        context->chaveTurno = ChaveTurno::carrega(arquivo);
    } catch (const std::exception& e) {
        // The waiters still sign in; they only type again after a restart, and strangers'
        // guesses slow them as any browser.
        log::error("", std::string("shift credentials and device cookies are off: ") + e.what());
    }
    // Needs both a loaded key and shift rules that are switched on. When the load above threw,
    // chaveTurno was not assigned and no revocation list is opened.
    if (context->chaveTurno && context->regrasTurno.ligadas())
        context->turnosRevogados =
            std::make_shared<TurnosRevogados>(shiftRevokedFile(settings, processEnvironment()));
    return context;
}

ui::Application makeApplication(const Settings& settings, const std::filesystem::path& webRoot) {
    return makeApplication(std::shared_ptr<const AppContext>(makeContext(settings, webRoot)));
}

MonitorSources monitorSources(std::shared_ptr<const AppContext> context) {
    MonitorSources s;
    s.metrics = std::make_shared<metrics::Registry>();
    if (auto queue = context->printQueue) {
        // Holds the queue itself, so the monitor can still ask it after the caller has let go of
        // the context.
        s.printers = [queue] { return queue->portas(); };
        s.printQueueProblem = [queue] { return queue->degradada(); };
    }
    s.database = context->attachments;
    // Each call opens a connection of its own and joins it to the shared pool before any statement
    // runs. Whoever calls owns the result.
    auto connect = [context] {
        const SessionSettings& s = context->settings;
        db::ConnectParams p;
        p.host = s.dbHost;
        p.port = s.dbPort;
        p.path = s.dbPath;
        p.user = s.dbUser;
        p.password = s.dbPassword;
        p.charset = s.dbCharset;
        auto conn = std::make_unique<db::Connection>(p);
        if (context->attachments) conn->share(context->attachments);
        return conn;
    };
    // The row is discarded: what counts is that the database could be reached and answered a
    // query.
    s.probeDatabase = [connect] { connect()->select("select 1 from rdb$database"); };
    // The printers the back office names, read with each probe, and where the map sends them.
    // Those of stations that read their orders off a display need no place in the printer map.
    std::set<std::string> soTela;
    // Paths are trimmed and upper-cased, so " bar " and "BAR" make one entry. The set must be
    // complete before the lambda below copies it.
    if (context->cozinhas)
        for (const EstacaoCozinha& e : context->cozinhas->configuracao().estacoes)
            if (e.soTela) soTela.insert(upper(trim(e.caminho)));
    // The temporary connection lasts to the end of the full expression, so it stays open through
    // the read and is released afterwards.
    s.storedPrinters = [connect, soTela] {
        return printing::queImprimem(printing::impressorasCadastradas(*connect()), soTela);
    };
    s.ports = context->printers;
    return s;
}

}  // namespace quorvel
