/*
 * Wires a session's start: settings become one shared context, and the application built on it
 * gives each session its own Tgeral over that context, then shows the sign-in form.
 */
#include "session/application.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "screens/signin/facesso.h"
#include "server/tserver.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {
std::string readTemplate(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the page template " + p.string());
    // An empty file only sets the fail bit of this stream, so the result is an empty string and no
    // error.
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

// The sign-in page is required and its absence throws; without the customer page that template
// stays empty.
Templates loadTemplates(const std::string& webRoot) {
    auto dir = Tserver::findWebRoot(webRoot) / "templates";
    Templates t;
    t.signin = readTemplate(dir / "signin.html");
    if (std::filesystem::exists(dir / "cliente.html")) t.cliente = readTemplate(dir / "cliente.html");
    return t;
}

ui::Application makeApplication(std::shared_ptr<const AppContext> context) {
    ui::Application app;
    // The lambda holds a share of the context, keeping it alive as long as the application can
    // make sessions.
    app.makeModule = [context](ui::Session& s) -> std::unique_ptr<ui::SessionModule> {
        return std::make_unique<Tgeral>(s, context);
    };
    app.start = [](ui::Session& s) { s.form<Tfacesso>().show(); };
    return app;
}

// Pointers not set here keep their defaults, so the kitchen display and the own tables stay off.
std::shared_ptr<AppContext> makeContext(const Settings& settings) {
    auto context = std::make_shared<AppContext>();
    context->settings = settings;
    context->attachments = std::make_shared<db::AttachmentPool>();
    context->templates = loadTemplates(settings.webRoot);
    context->printers = printing::PrinterPorts::fromSettings(settings);
    context->printQueue = std::make_shared<printing::PrintQueue>(printing::PrintQueue::optionsFrom(settings));
    return context;
}

ui::Application makeApplication(const Settings& settings) {
    return makeApplication(std::shared_ptr<const AppContext>(makeContext(settings)));
}

}  // namespace quorvel
