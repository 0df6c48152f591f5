#pragma once
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

class Tgeral;

// The table functions menu: the actions on the current table or tab (gnumeromesa; tab mode when
// gcomanda is "SIM"). Shown modally by the table contents and the chooser.
class Tffuncoesmesa : public ui::Form {
  public:
    explicit Tffuncoesmesa(ui::Session& session);

    ui::ScrollBox UnimScrollBox1{this, "UnimScrollBox1"};
    ui::Panel UnimContainerPanel1{&UnimScrollBox1, "UnimContainerPanel1", "container"};
    ui::Button bnovoorcamentom{&UnimContainerPanel1, "bnovoorcamentom"};
    ui::Button bliberar{&UnimContainerPanel1, "bliberar"};
    ui::Button btrocamesa{&UnimContainerPanel1, "btrocamesa"};
    ui::Button bjuntarmesa{&UnimContainerPanel1, "bjuntarmesa"};
    ui::Button bcancelamesa{&UnimContainerPanel1, "bcancelamesa"};
    ui::Button bfecharmesa{&UnimContainerPanel1, "bfecharmesa"};
    ui::Button bparcialitens{&UnimContainerPanel1, "bparcialitens"};
    ui::Button brelatoriosm{&UnimContainerPanel1, "brelatoriosm"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bsairm{&UnimPanel3, "bsairm"};

    // The text buffer of the partial bill.
    std::vector<std::string> MemoImprimirConta;

    void bnovoorcamentomClick();
    void btrocamesaClick();
    void bliberarClick();
    void bjuntarmesaClick();
    void brelatoriosmClick();
    // The partial bill of the lines the guests choose.
    void bparcialitensClick();
    void bcancelamesaClick();
    void perguntacancelamento();
    void CancelarMesa(bool AResult);
    // The cancellation itself; false when the table stays (the waiter was told why).
    bool deleteM();
    void bfecharmesaClick();
    void fechaMesa();
    void bsairmClick();
    // Callback of the prompt for the number of people: prints the partial bill.
    void ImprimirContaParcial(bool AResult, const std::string& AText);

  protected:
    void onCreate() override;
    void onShow() override;
    // Back from the change of number, the join or the release.
    void onUncovered() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
