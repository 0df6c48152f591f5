#pragma once
#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "platform/fixed.h"

namespace quorvel {

// Shared routines of the screens.

// 'YYYY-MM-DD' of a date (without quotes).
std::string dataSql(const Date& d);
// A number in its shortest decimal form with a point: 12.5, 3, 0.1.
std::string decimalSql(Fixed v);
// A typed quantity with every point turned into a comma, ready to read with a decimal comma.
std::string textoQuantidade(std::string_view typed);
// Only the characters 0 to 9, in order.
std::string somenteNumeros(std::string_view s);
// The part after the first `start` marker up to the `end` marker; empty when a marker is missing.
std::string textoEntre(std::string_view text, std::string_view start, std::string_view end);
// Every occurrence of the one-character text `what` replaced.
std::string trocaCaracter(std::string_view text, std::string_view what, std::string_view by);
// Every "'" turned into a double quote character.
std::string apostrofoParaAspas(std::string_view text);
// A text value as an SQL literal: single quotes, inner quotes doubled.
std::string quoted(std::string_view text);
// The byte map of scrambled stored passwords: each WIN1252 byte b becomes (c − b) mod 256.
// Its own inverse.
std::string embaralha(std::string_view text, int constant);
// The same map on stored bytes as they are: the clear text, as UTF-8.
std::string desembaralhaOctetos(std::string_view bytes, int constant);

}  // namespace quorvel
