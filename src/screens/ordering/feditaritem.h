#pragma once
#include <optional>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "screens/ordering/itens_mesa.h"

namespace quorvel {

class Tgeral;
namespace orders {
struct PreviaExclusao;
}

// "Excluir X-BURGUER? O cancelamento será impresso em COZINHA." (sectors joined by "e").
Html perguntaExclusao(const orders::PreviaExclusao& p);

// The details of one order line, opened by a double tap on the table contents or the chooser's
// list: the line's number, code, description, unit and price, its quantity, notes and where it
// stands; "Reimprimir" prints its ticket again (a sent line), "Transferir Produto" moves it to
// another table, "Excluir ítem" deletes it with a cancellation ticket and an audit entry.
class Tfeditaritem : public ui::Form {
  public:
    explicit Tfeditaritem(ui::Session& session);

    ui::Panel UnimPanel2{this, "UnimPanel2"};
    ui::Memo memodescricao{&UnimPanel2, "memodescricao"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    // A sent line's ticket, printed again (a jam, a ticket lost in the kitchen).
    ui::Button breimprime{&UnimPanel3, "breimprime"};
    ui::Button btransfere{&UnimPanel3, "btransfere"};
    ui::Button bexclui{&UnimPanel3, "bexclui"};

    // The line as the caller listed it: its keys, and the product code and line number as text.
    ChaveItem chave;
    std::string tcodigo;
    std::string tsequencia;

    // Opens the details of `linha` modally, waiting until they close.
    void abre(const ChaveItem& linha);

    void btransfereClick();
    // Prints the ticket that carried the line again, as a second copy, to its sector.
    void breimprimeClick();
    // Asks first when the line was sent to production, naming the sectors of its cancellation.
    void bexcluiClick();
    // Deletes the line and closes the details (the list underneath reads its lines again).
    void excluiAgora();
    // Deletes the line; true when it is gone.
    bool excluir();

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
