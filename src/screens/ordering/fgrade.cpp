/*
 * Lists the variants of the product in tcodgrade and passes the tapped one on to the quantity
 * screen. The caller sets tcodgrade before showing the form; onShow then fills variantes_ and the
 * list in the same order, so an item's index finds its code.
 */
#include "screens/ordering/fgrade.h"

#include "orders/cardapio.h"
#include "orders/model.h"
#include "orders/routines.h"
#include "platform/format.h"
#include "screens/ordering/fquantidadeproduto.h"
#include "session/tgeral.h"

namespace quorvel {

Tfgrade::Tfgrade(ui::Session& session) : ui::Form(session, "fgrade") {
    setTitleBar(true);
    setCaption("Grade");
    setCloseButton("Voltar");
    grade.setAlign(ui::Align::client);
    grade.setMask("Aguarde ...");
    grade.onClick = [this] { gradeClick(); };
}

void Tfgrade::onShow() {
    Tgeral& g = Tgeral::of(session());
    variantes_ = orders::variantes(g.conexaousuarios, toInteger(tcodgrade));
    for (const orders::Variante& v : variantes_)
        grade.add(Html{R"(<p><span style="color: #3366ff;"> Cód: )" + html::escape(v.codigo) + "</span><br>" +
                       html::escape(v.tipo1) + "/" + html::escape(v.tipo2)});
}

void Tfgrade::gradeClick() {
    // The variant's code is kept beside its item, in the list's order.
    const int i = grade.itemIndex();
    // The bounds check turns a missing selection, such as index -1, into an empty code instead of
    // a read outside the vector.
    const std::string variante = i >= 0 && static_cast<std::size_t>(i) < variantes_.size()
                                     ? variantes_[static_cast<std::size_t>(i)].codigo
                                     : "";
    auto& quantidade = session().form<Tfquantidadeproduto>();
    quantidade.tcodigoProduto = variante;
    quantidade.tipograde = model::kSim;
    quantidade.showModal();
    // Reached once the modal quantity screen has closed, so the waiter does not come back to the
    // picker.
    close();
}

}  // namespace quorvel
