#include "screens/ordering/fgrade.h"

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
    g.sqlgrade.close();
    g.sqlgrade.setSql(
        "select coalesce(grade.codigo,0) as codigo,coalesce(grade.tipo1," + quoted("") +
        ") as tipo1,coalesce(grade.tipo2," + quoted("") +
        ") as tipo2 from grade where grade.codigoproduto=" + std::to_string(toInteger(tcodgrade)));
    g.sqlgrade.open();
    for (; !g.sqlgrade.eof(); g.sqlgrade.next()) {
        grade.add(Html{R"(<p><span style="color: #3366ff;"> Cód: )" +
                       html::escape(g.sqlgrade.text("codigo")) + "</span><br>" +
                       html::escape(g.sqlgrade.text("tipo1")) + "/" +
                       html::escape(g.sqlgrade.text("tipo2"))});
    }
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
