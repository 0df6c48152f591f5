#pragma once
// Where the order pad is wired together: the installation's settings become the narrow inputs
// of sessions and printing, so that nothing below reads the settings themselves.
#include <filesystem>
#include <memory>

#include "platform/ui/session.h"
#include "server/monitor.h"
#include "session/app_context.h"

namespace quorvel {

struct Settings;

// Reads the page templates from the web folder.
Templates loadTemplates(const std::filesystem::path& webRoot);

// What the sessions share, for these settings: templates read from the web folder (found by the
// server, Tserver::findWebRoot), printer ports and the retry queue from the [printers] section.
std::shared_ptr<AppContext> makeContext(const Settings& settings, const std::filesystem::path& webRoot);

// The order pad as the platform runs it: a Tgeral per session, the sign-in page first.
ui::Application makeApplication(std::shared_ptr<const AppContext> context);
ui::Application makeApplication(const Settings& settings, const std::filesystem::path& webRoot);

// What the health and metrics pages read of a running application: a registry of its own, its
// print queue, and a probe of the default database through its shared attachments.
MonitorSources monitorSources(std::shared_ptr<const AppContext> context);

}  // namespace quorvel
