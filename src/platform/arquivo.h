#pragma once
#include <string>

namespace quorvel {

// Replaces `arquivo` with `texto` through a synced temporary file (`arquivo`.tmp, readable by the
// owner only) and a synced rename, so that a stop at any moment leaves either the old file whole
// or the new one. Answers 0, or the errno of the step that failed (the old file is then
// untouched; a failure of the last step, the sync of the folder, may leave the new one in place).
int gravaAtomico(const std::string& arquivo, const std::string& texto);
// The same, answering why it failed, or empty.
std::string escreveAtomico(const std::string& arquivo, const std::string& texto);

// The local date and time as YYYYmmdd-HHMMSS, for the name of a file kept aside.
std::string carimboLocal();

// The text of errno `erro`, for a message.
std::string mensagemDeErro(int erro);

}  // namespace quorvel
