#include "screens/ordering/producao_sessao.h"

#include "platform/html.h"
#include "platform/json.h"
#include "screens/kitchen/avisos_garcom.h"
#include "session/params.h"
#include "session/tgeral.h"

namespace quorvel {

orders::ContextoProducao contextoProducao(Tgeral& g) {
    printing::ParametrosProducao parametros;
    parametros.ticketUnico = flagOnTrimmed(g.clientparam2.text("mesaac13_1"));
    parametros.comAtendente = flagOnTrimmed(g.clientparam2.text("mesaac13_2"));
    parametros.caminhoProducao = g.clientparam2.text("caminhoimpressaomesaproducao");
    parametros.modeloProducao = g.clientparam2.text("modeloimpressoramesaproducao");
    parametros.mesaac18 = g.clientparam2.text("mesaac18");
    RegraSenha senha;
    if (!g.clientparam2.isEmpty()) {
        senha.ligada = flagOn(g.clientparam2.text("param77"));
        senha.aleatoria = flagOn(g.clientparam2.text("param105"));
    }
    ui::Session& s = g.session();
    return orders::ContextoProducao{
        .conexao = g.conexaousuarios,
        .portas = g.impressoras(),
        .fila = g.filaImpressao(),
        .parametros = std::move(parametros),
        .senha = senha,
        .host = g.tip,
        .path = g.tcaminhobanco,
        .sessao = s.id(),
        .sorteio = g.sorteio,
        .console = [&s](const std::string& linha) { s.script("console.log(" + jsonQuote(linha) + ");"); },
        .antesDeApagar = antesDeApagar(g),
    };
}

void avisaFalhasProducao(Tgeral& g, const std::vector<printing::FalhaProducao>& falhas, std::int64_t mesa,
                         bool comanda) {
    if (falhas.empty()) return;
    // The waiter gets the sector and what happens next; the printer's own words are in the log.
    std::string texto = "<center><b>Pedido não impresso!</b></center>" +
                        html::escape((comanda ? "Comanda " : "Mesa ") + std::to_string(mesa)) + "<br>";
    for (const auto& f : falhas) {
        texto += "<br><b>" + html::escape(f.setor) + "</b>: ";
        if (!f.naFila)
            texto +=
                "a impressora deste setor não está configurada aqui. Avise o setor e chame o responsável.";
        else if (f.naoConfirmado)
            texto +=
                "a impressora recebeu o pedido mas não confirmou que o leu. Confirme com o setor; se não "
                "saiu, ele sai como 2ª via assim que ela responder. Chame o responsável.";
        else if (f.podeTerSaido)
            texto +=
                "a impressora parou no meio do pedido. Ele sai de novo como 2ª via assim que ela voltar; "
                "confirme com o setor e chame o responsável.";
        else
            texto +=
                "a impressora não respondeu. O pedido sai assim que ela voltar; confirme com o setor e "
                "chame o responsável.";
    }
    g.session().showMessage(Html{texto});
}

}  // namespace quorvel
