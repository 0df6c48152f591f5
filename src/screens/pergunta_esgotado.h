#pragma once
// The question that marks a product sold out, from the product list and from the kitchen display:
// how many are left ("0" sold out, an empty answer frees it), then the mark, which every product
// list and display shows at once.
#include <cstdint>
#include <string>

namespace quorvel {

class Tgeral;

// Asks about product `produto` (`descricao` as the screen shows it) and marks it with the answer;
// `permitido` is whether who asks may mark (the service refuses otherwise, and nothing is asked).
// Nothing when the extension is off or its tables are not ready.
void perguntaEsgotado(Tgeral& g, bool permitido, std::int64_t produto, const std::string& descricao);

}  // namespace quorvel
