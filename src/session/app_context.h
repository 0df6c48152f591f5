#pragma once
#include <memory>
#include <string>

#include "platform/db/connection.h"
#include "printing/port.h"
#include "printing/print_queue.h"
#include "server/settings.h"

namespace quorvel {

// HTML pages the screens fill in, read once at start from the web folder's templates.
struct Templates {
    std::string signin;   // the sign-in page of Tfacesso
    std::string cliente;  // the customer page of Tfcliente
};

// What every session shares: the settings, the page templates, the attachments to the
// database, the printer ports of the installation and the queue of prints that failed and are
// tried again.
struct AppContext {
    Settings settings;
    std::shared_ptr<db::AttachmentPool> attachments;
    Templates templates;
    printing::PrinterPorts printers;
    std::shared_ptr<printing::PrintQueue> printQueue;
};

// A context for these settings: templates read from the web folder, ports from the map.
std::shared_ptr<AppContext> makeContext(const Settings& settings);

}  // namespace quorvel
