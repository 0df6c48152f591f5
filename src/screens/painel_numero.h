#pragma once
#include <optional>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

// The number-entry dialogs (join, release, change of number, line transfer, the table of a new
// tab) are one layout: an optional top panel with a label over a number field, and a bottom panel
// with the green confirm button above the red leave button. Each screen keeps its form and
// control names, its captions and its handlers; this class only builds and paints the controls.
class PainelNumero : public ui::Form {
  public:
    // What differs between the dialogs.
    struct Desenho {
        const char* form;
        int largura = 0, altura = 0;
        // The top panel, blue under its white label; null: the label and the number sit on the
        // form itself.
        const char* topo = nullptr;
        // The bordered top panel with the big number and the bordered buttons (join, release, change).
        bool azul = false;
        const char* rotulo = nullptr;
        const char* numero = nullptr;
        // The number field inside the top panel (otherwise on the form, under it).
        bool numeroNoTopo = true;
        const char* base = "UnimPanel3";
        const char* confirma = "bconfirma";
        const char* legendaConfirma = "Confirmar";
        const char* sair = "bsair";
        const char* mascaraSair = "Saindo ...";
    };

    PainelNumero(ui::Session& session, const Desenho& d);

  protected:
    void onCreate() override;

    ui::Label& rotulo() { return *rotulo_; }
    ui::NumberEdit& numero() { return *numero_; }
    ui::Panel* topo() { return topo_ ? &*topo_ : nullptr; }
    ui::Panel& base() { return *base_; }
    ui::Button& confirma() { return *confirma_; }
    ui::Button& sair() { return *sair_; }

  private:
    // Made in the constructor, in the order the browser draws them.
    std::optional<ui::Panel> topo_;
    std::optional<ui::Label> rotulo_;
    std::optional<ui::NumberEdit> numero_;
    std::optional<ui::Panel> base_;
    std::optional<ui::Button> confirma_;
    std::optional<ui::Button> sair_;
};

}  // namespace quorvel
