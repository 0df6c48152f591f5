#include "screens/ordering/fgrade.h"

#include "orders/cardapio.h"
#include "platform/format.h"
#include "screens/ordering/fquantidadeproduto.h"
#include "session/model.h"
#include "session/routines.h"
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
    for (const orders::Variante& v : orders::variantes(g.conexaousuarios, toInteger(tcodgrade)))
        grade.add(Html{R"(<p><span style="color: #3366ff;"> Cód: )" + html::escape(v.codigo) + "</span><br>" +
                       html::escape(v.tipo1) + "/" + html::escape(v.tipo2)});
}

void Tfgrade::gradeClick() {
    std::string variante = textoEntre(grade.selectedText(), " Cód: ", "</");
    auto& quantidade = session().form<Tfquantidadeproduto>();
    quantidade.tcodigoProduto = variante;
    quantidade.tipograde = model::kSim;
    quantidade.showModal();
    close();
}

}  // namespace quorvel
