#include "screens/tableops/numero_mesa.h"

#include "platform/format.h"
#include "platform/ui/controls.h"
#include "platform/ui/session.h"
#include "session/cabecalho_travado.h"
#include "session/tgeral.h"

namespace quorvel {

void relataFalha(ui::Session& s, const orders::FalhaMesa& f) {
    try {
        std::rethrow_exception(f.causa);
    } catch (const std::exception& e) {
        avisaFalha(Tgeral::of(s), f.texto, e);
    }
}

void limpaNumeroMesa(ui::NumberEdit& campo, std::string_view qtdmesas) {
    campo.clear();
    campo.setLimits(1, parseInteger(qtdmesas).value_or(0));
}

std::optional<std::int64_t> numeroMesaDigitado(ui::Session& s, const ui::NumberEdit& campo,
                                               std::string_view qtdmesas) {
    const auto lido = leNumeroMesa(campo.text(), qtdmesas);
    if (const Html* mensagem = std::get_if<Html>(&lido)) {
        s.showMessage(*mensagem);
        return std::nullopt;
    }
    return std::get<std::int64_t>(lido);
}

Desfecho executaOperacao(ui::Session& s, const std::function<std::optional<Html>()>& operacao) {
    try {
        if (auto recusa = operacao()) {
            s.showMessage(*recusa);
            return Desfecho::recusado;
        }
    } catch (const orders::FalhaMesa& f) {
        relataFalha(s, f);
        return Desfecho::falhou;
    }
    return Desfecho::feito;
}

std::variant<std::int64_t, Html> leNumeroMesa(std::string_view digitado, std::string_view qtdmesas) {
    const std::string texto = trim(digitado);
    if (texto.empty()) return kDigiteNumero;
    for (char c : texto)
        if (c < '0' || c > '9') return kNumeroInvalido;
    const std::size_t inicio = texto.find_first_not_of('0');
    if (inicio == std::string::npos) return kNumeroInvalido;  // 0, 00, ...
    const std::int64_t limite = parseInteger(qtdmesas).value_or(0);
    // More digits than any count can have is above it, however many there are.
    const auto numero = texto.size() - inicio > 18 ? std::nullopt : parseInteger(texto);
    if (!numero || *numero > limite) return kNumeroExcede;
    return *numero;
}

}  // namespace quorvel
