#pragma once
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ui/session.h"
#include "session/cozinhas.h"

namespace quorvel {

// Whether `pagina` (Session::entry) is the kitchen display's page, /cozinha.
bool paginaDaCozinha(std::string_view pagina);

// The stations a display's page asks for (/cozinha?estacao=Cozinha,Bar; every station of the
// installation when it names none), or the message that refuses a name the installation does not
// know, with the names it knows.
std::variant<std::vector<EstacaoCozinha>, std::string> estacoesDaPagina(std::string_view pagina,
                                                                        const ConfiguracaoCozinha& config);

// The first screen of a kitchen display's session: the display, when the browser's credential of
// the shift still holds; otherwise the sign-in page, which asks the operator and the password only.
void abreCozinha(ui::Session& s);

}  // namespace quorvel
