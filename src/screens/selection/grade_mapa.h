#pragma once
#include <functional>
#include <string>

#include "platform/ui/controls.h"

namespace quorvel {

// The grid of buttons the table map and the tab map draw into their scroll box: five to a row,
// each a fifth of the screen wide less a gap, rows 60 pixels apart. A tap calls `toque` with the
// button's name, never the button: a rebuild while the handler waits frees the button.
class GradeMapa {
  public:
    // Empties `caixa` for a new drawing.
    GradeMapa(ui::ScrollBox& caixa, int larguraTela, std::function<void(const std::string&)> toque);

    // The button `nome` at place `posicao` (0 is the first of the first row).
    ui::Button& botao(const std::string& nome, int posicao);

    // Height of the buttons.
    static constexpr int kAlturaBotao = 50;

  private:
    ui::ScrollBox& caixa_;
    int passo_;
    std::function<void(const std::string&)> toque_;
};

}  // namespace quorvel
