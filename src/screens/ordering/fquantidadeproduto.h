#pragma once
#include <optional>
#include <string>

#include "orders/linhas.h"
#include "platform/fixed.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "screens/ordering/linha_sessao.h"

namespace quorvel {

class Tgeral;

// The quantity screen: quantity and notes of the product or variant chosen, and the order line
// that "Adicionar a Mesa" writes (unsent: no control number yet).
class Tfquantidadeproduto : public ui::Form {
  public:
    explicit Tfquantidadeproduto(ui::Session& session);

    ui::ScrollBox UnimScrollBox1{this, "UnimScrollBox1"};
    ui::Memo memodescricao{&UnimScrollBox1, "memodescricao"};
    ui::Panel UnimPanel1{&UnimScrollBox1, "UnimPanel1"};
    ui::Label UnimLabel2{&UnimPanel1, "UnimLabel2"};
    ui::Panel UnimContainerPanel1{&UnimPanel1, "UnimContainerPanel1", "container"};
    ui::Button bsoma1{&UnimContainerPanel1, "bsoma1"};
    ui::Edit tquantidade{&UnimContainerPanel1, "tquantidade"};
    ui::Button bsubtrai1{&UnimContainerPanel1, "bsubtrai1"};
    ui::Button UnimButton1{&UnimContainerPanel1, "UnimButton1"};
    // With courses on: the line's course, its group's at first; a tap turns it to the next.
    ui::Button btempo{&UnimScrollBox1, "btempo"};
    ui::Panel UnimPanel2{&UnimScrollBox1, "UnimPanel2"};
    ui::Label UnimLabel1{&UnimPanel2, "UnimLabel1"};
    ui::Memo memo{&UnimPanel2, "memo"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bconfirmaqtde{&UnimPanel3, "bconfirmaqtde"};
    ui::Button bvolta{&UnimPanel3, "bvolta"};

    // produtos.codigo of a plain product, or grade.codigo of a variant.
    std::string tcodigoProduto;
    // "SIM" when tcodigoProduto is a variant.
    std::string tipograde;

    void bsoma1Click();
    void bsubtrai1Click();
    void UnimButton1Click();
    void bconfirmaqtdeClick();
    void bvoltaClick();
    void btempoClick();

    // The quantity as typed, read the Brazilian way ("2.5" and "2,5" are two and a half);
    // empty when it is not a number or more than an order line can hold.
    std::optional<Fixed> leQuantidade() const;
    static constexpr std::int64_t kMaxQuantidade = orders::kMaxQuantidadeLinha;
    static constexpr int kMaxObservacoes = orders::kMaxObservacoes;

  protected:
    void onCreate() override;
    void onShow() override;
    void onClose() override;

  private:
    Tgeral& geral() const;
    bool carregaProduto();
    void somaQuantidade(std::int64_t delta);

    // The product (or variant) looked up on show: what the order line is written from.
    std::optional<orders::ProdutoDaLinha> produto_;
    int tempo_ = 0;  // the course chosen, with courses on
};

}  // namespace quorvel
