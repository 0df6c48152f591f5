#pragma once
#include <memory>
#include <string>

#include "server/settings.h"

namespace quorvel {

// HTML pages the screens fill in, read once at start from the web folder's templates.
struct Templates {
    std::string signin;   // the sign-in page of Tfacesso
    std::string cliente;  // the customer page of Tfcliente
};

// What every session shares: the settings and the page templates.
struct AppContext {
    Settings settings;
    Templates templates;
};

}  // namespace quorvel
