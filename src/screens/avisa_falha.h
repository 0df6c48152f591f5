#pragma once
#include <exception>
#include <optional>
#include <string_view>

#include "platform/html.h"

namespace quorvel {

class Tgeral;

// What the waiter reads when a unit of work on a table fails: the MesaMudou text, a word about a
// colleague working on the same table when the conflict did not clear, or else `outra` when given
// (what the screen knows of the failure) or `texto` with the error.
void avisaFalha(Tgeral& g, std::string_view texto, const std::exception& e, std::optional<Html> outra = {});

}  // namespace quorvel
