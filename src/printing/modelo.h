#pragma once
#include <string_view>

namespace quorvel::printing {

// Receipt printer models by the names the back office stores. ppTexto is plain text with no
// printer commands.
enum class Modelo {
    ppTexto,
    ppEscPosEpson,
    ppEscBematech,
    ppEscDaruma,
    ppEscVox,
    ppEscDiebold,
    ppEscEpsonP2,
    ppCustomPos,
    ppEscPosStar,
    ppEscZJiang,
    ppEscGPrinter,
};

// The model of a stored model text: compared exactly, letter case included, after trimming
// blanks. The back office stores ZJiang as "ppEscZliang"; any text it does not know is ppTexto.
Modelo modeloDoTexto(std::string_view texto);

// The model's own name ("ppEscZJiang"), for logs and messages.
std::string_view nomeDoModelo(Modelo m);

}  // namespace quorvel::printing
