#pragma once
#include <memory>

#include "platform/ui/session.h"
#include "server/settings.h"
#include "session/app_context.h"

namespace quorvel {

// Reads the page templates from the web folder.
Templates loadTemplates(const std::string& webRoot);

// The order pad as the platform runs it: a Tgeral per session, the sign-in page first.
ui::Application makeApplication(std::shared_ptr<const AppContext> context);
ui::Application makeApplication(const Settings& settings);

}  // namespace quorvel
