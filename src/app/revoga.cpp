/*
 * Carries out the owner's command in one pass: the arguments are checked before anything is read,
 * the settings then lead to the list file, and the revocation is entered there with the local time
 * in minutes.
 */
#include "app/revoga.h"

#include <exception>

#include "platform/datetime.h"
#include "platform/format.h"
#include "server/settings.h"
#include "session/turnos_revogados.h"

namespace quorvel {

int runRevogaTurnos(const std::string& configFile, const std::map<std::string, std::string>& env,
                    const std::string& atendente, bool todos, std::ostream& out) {
    const auto numero = parseInteger(atendente);
    // Exactly one choice is accepted: both (true == true) and neither (false == false) are
    // refused, and so is a number such as -3.
    if (todos == !atendente.empty() || (!todos && (!numero || *numero < 0))) {
        out << "revoga-turnos needs --todos or --atendente NUMBER (the waiter's number, vendedor.codigo)\n";
        return 2;
    }
    try {
        const Settings settings = Settings::load(configFile, env);
        TurnosRevogados lista(shiftRevokedFile(settings, env));
        const std::int64_t agora = minutosLocais(systemNow());
        if (todos) {
            lista.revogaTodos(agora);
            out << "Every shift credential is revoked (list " << lista.arquivo() << ").\n";
        } else {
            // The parsed number is written back as text, so the list does not depend on how it was
            // typed.
            lista.revogaAtendente(std::to_string(*numero), agora);
            out << "Every shift credential of waiter " << *numero << " is revoked (list " << lista.arquivo()
                << ").\n";
        }
        return 0;
    } catch (const std::exception& e) {
        out << "quorvel revoga-turnos: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace quorvel
