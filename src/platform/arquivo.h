#pragma once
#include <string>

namespace quorvel {

// Replaces `arquivo` with `texto` through a synced temporary file (`arquivo`.tmp, readable by the
// owner only) and a synced rename, so that a stop at any moment leaves either the old file whole
// or the new one. Answers why it failed (the old file is then untouched), or empty.
std::string escreveAtomico(const std::string& arquivo, const std::string& texto);

// The local date and time as YYYYmmdd-HHMMSS, for the name of a file kept aside.
std::string carimboLocal();

// The text of errno `erro`, for a message.
std::string mensagemDeErro(int erro);

}  // namespace quorvel
