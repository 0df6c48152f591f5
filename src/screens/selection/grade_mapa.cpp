/*
 * Lays out a map's buttons by position alone, scaling columns to the screen width.
 */
#include "screens/selection/grade_mapa.h"

#include <cmath>

namespace quorvel {
namespace {
constexpr int kColunas = 5;
constexpr int kPassoLinha = 60;
}  // namespace

GradeMapa::GradeMapa(ui::ScrollBox& caixa, int larguraTela, std::function<void(const std::string&)> toque)
    : caixa_(caixa),
      passo_(static_cast<int>(std::lround(larguraTela / static_cast<double>(kColunas)))),
      toque_(std::move(toque)) {
    caixa_.freeOwnedChildren();
}

ui::Button& GradeMapa::botao(const std::string& nome, int posicao) {
    auto& b = caixa_.add<ui::Button>(nome);
    // A 400 wide screen gives passo_ 80: position 7 is column 2, row 1, so x 168, y 70, width 65.
    b.setBounds(8 + passo_ * (posicao % kColunas), 10 + kPassoLinha * (posicao / kColunas), passo_ - 15,
                kAlturaBotao);
    // Captured by copy, so taps work after this GradeMapa is gone.
    b.onClick = [toque = toque_, nome] { toque(nome); };
    return b;
}

}  // namespace quorvel
