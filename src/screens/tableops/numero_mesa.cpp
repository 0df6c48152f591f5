/*
 * Holds what the join, release and change screens share: preparing the number field, checking what
 * was typed, running the operation and wording its refusals. A screen calls limpaNumeroMesa on
 * show, then numeroMesaDigitado, and passes executaOperacao its operation only if a number came
 * back.
 */
#include "screens/tableops/numero_mesa.h"

#include "orders/cabecalho_travado.h"
#include "platform/format.h"
#include "platform/ui/controls.h"
#include "platform/ui/session.h"
#include "screens/avisa_falha.h"
#include "session/tgeral.h"

namespace quorvel {

// Meant for refusals: juntou has no text and gives an empty Html, so the caller sorts out success
// first.
Html mensagemDaJuncao(const orders::ResultadoJuncao& r, std::int64_t outra) {
    const std::string n = std::to_string(outra);
    switch (r.como) {
        case orders::Juncao::comElaMesma:
            return Html{"Não é possível juntar a mesa com ela mesma"};
        case orders::Juncao::outraComanda:
            return Html{"<center>O número " + n + " é de uma comanda: não é possível juntar.</center>"};
        case orders::Juncao::outraJunta:
            return Html{"<center>A mesa " + n + " já está unida à mesa " + std::to_string(r.juntaEm) +
                        "</center>"};
        case orders::Juncao::juntou:
            break;
    }
    return Html{};
}

// Any result but naoUnida gets the second text, which needs destino filled in; liberada must be
// handled by the caller.
Html mensagemDaLiberacao(orders::Liberacao r, std::int64_t liberada, const std::string& destino) {
    if (r == orders::Liberacao::naoUnida)
        return Html{
            "<center> A mesa não está unida a nenhuma outra mesa, então não precisa de liberação. </center>"};
    return Html{"<center>A mesa " + html::escape(destino) + ", à qual a mesa " + std::to_string(liberada) +
                " está unida, foi encerrada.</center>"};
}

void relataFalha(ui::Session& s, const orders::FalhaMesa& f) {
    try {
        // causa must hold an exception, as rethrowing a null one is undefined.
        std::rethrow_exception(f.causa);
    } catch (const std::exception& e) {
        avisaFalha(Tgeral::of(s), f.texto, e);
    }
}

void limpaNumeroMesa(ui::NumberEdit& campo, std::int64_t qtdmesas) {
    campo.clear();
    campo.setLimits(1, qtdmesas);
}

std::optional<std::int64_t> numeroMesaDigitado(ui::Session& s, const ui::NumberEdit& campo,
                                               std::int64_t qtdmesas) {
    const auto lido = leNumeroMesa(campo.text(), qtdmesas);
    if (const Html* mensagem = std::get_if<Html>(&lido)) {
        s.showMessage(*mensagem);
        return std::nullopt;
    }
    return std::get<std::int64_t>(lido);
}

// An empty answer from operacao means done, a text means refused. Only FalhaMesa becomes falhou;
// other exceptions pass on to the caller.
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

std::variant<std::int64_t, Html> leNumeroMesa(std::string_view digitado, std::int64_t limite) {
    const std::string texto = trim(digitado);
    if (texto.empty()) return kDigiteNumero;
    // Signs, decimal points and inner spaces are all refused here: "-5" and "1 2" both end as
    // kNumeroInvalido.
    for (char c : texto)
        if (c < '0' || c > '9') return kNumeroInvalido;
    // Leading zeros do not count towards the length: "007" has its first other digit at 2, leaving
    // one digit, and is read as 7. Up to 18 digits fit in 64 bits, so parseInteger is not given a
    // longer value.
    const std::size_t inicio = texto.find_first_not_of('0');
    if (inicio == std::string::npos) return kNumeroInvalido;  // 0, 00, ...
    // More digits than any count can have is above it, however many there are.
    const auto numero = texto.size() - inicio > 18 ? std::nullopt : parseInteger(texto);
    // With a limit of 0 every number is refused as too high.
    if (!numero || *numero > limite) return kNumeroExcede;
    return *numero;
}

}  // namespace quorvel
