#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "orders/mesas.h"
#include "platform/html.h"

namespace quorvel {

namespace ui {
class Session;
class NumberEdit;
}  // namespace ui

// A table number typed by the waiter on the join, release and change screens: digits only, from 1
// to the operator's table count (gqtdmesas). Anything else answers the message to show; the text
// never reaches SQL.
std::variant<std::int64_t, Html> leNumeroMesa(std::string_view digitado, std::int64_t qtdmesas);

// The error report of a failed table operation, as the screens show it.
void relataFalha(ui::Session& s, const orders::FalhaMesa& f);

// What the join, release and change screens share around their operation.
// On show: the field empty, from 1 to the operator's table count.
void limpaNumeroMesa(ui::NumberEdit& campo, std::int64_t qtdmesas);
// The number typed into `campo`, or nullopt once the waiter was told what is wrong with it.
std::optional<std::int64_t> numeroMesaDigitado(ui::Session& s, const ui::NumberEdit& campo,
                                               std::int64_t qtdmesas);
// Runs `operacao` (an operation of orders/mesas.h) and shows its refusal or its error report.
enum class Desfecho { feito, recusado, falhou };
Desfecho executaOperacao(ui::Session& s, const std::function<std::optional<Html>()>& operacao);

// What the waiter reads when the join, the release or the change refused the number.
Html mensagemDaJuncao(const orders::ResultadoJuncao& r, std::int64_t outra);
Html mensagemDaLiberacao(orders::Liberacao r, std::int64_t liberada, const std::string& destino);
inline const Html kMesaEmUso{"<center> A mesa está em uso, não é possível trocar </center>"};

// The messages of a typed number.
inline const Html kDigiteNumero{"<center>Digite o número<center>"};
inline const Html kNumeroInvalido{"<center>Digite somente o número da mesa</center>"};
inline const Html kNumeroExcede{"<center>Número da mesa excede a quantidade existente</center>"};

}  // namespace quorvel
