/*
 * Asks how many of a product are left and stores the answer as its sold-out mark. The answer
 * arrives later, in a callback that checks the text, writes the mark, invalidates the extension's
 * state for the database and then tells the user.
 */
#include "screens/pergunta_esgotado.h"

#include <optional>

#include "orders/esgotados.h"
#include "orders/linhas.h"
#include "orders/vista_esgotados.h"
#include "platform/format.h"
#include "platform/html.h"
#include "platform/log.h"
#include "session/tgeral.h"

namespace quorvel {

void perguntaEsgotado(Tgeral& g, bool permitido, std::int64_t produto, const std::string& descricao) {
    Extensoes* ext = g.extensoes();
    if (!ext || !permitido || !g.comEsgotados()) return;
    // Stays empty when the marks cannot be read; the question is still asked, with a blank field.
    std::optional<Fixed> atual;
    try {
        atual = ext->esgotados(g.banco())->estado()->de(produto);
    } catch (const std::exception& e) {
        log::warn(g.session().id(), std::string("sold-out marks not read: ") + e.what());
    }
    ui::Session& s = g.session();
    s.prompt(
        Html{"<center><b>" + html::escape(descricao) +
             "</b><br>Quantos restam?<br>0 = esgotado; em branco = disponível</center>"},
        atual ? formatBrShort(*atual) : std::string(),
        [&s, permitido, produto, descricao](bool ok, std::string texto) {
            if (!ok) return;
            // Looked up again through the session, since perguntaEsgotado may have returned by the
            // time the answer comes.
            Tgeral& g = Tgeral::of(s);
            // A blank answer leaves this empty and frees the product, "0" marks it sold out, and
            // "-1" is refused.
            std::optional<Fixed> restam;
            if (!trim(texto).empty()) {
                restam = orders::leQuantidadeDigitada(texto);
                if (!restam || *restam < Fixed{}) {
                    s.showMessage("Quantidade inválida"_html);
                    return;
                }
            }
            try {
                if (!orders::marcaEsgotado(g.conexaousuarios, permitido, produto, restam, s.now())) return;
            } catch (const std::exception& e) {
                s.errorReport("Erro ao marcar o produto esgotado", e);
                return;
            }
            // Comes after the write, so that a reload finds the new mark.
            g.extensoes()->invalida(g.banco());
            const std::string marca = restam ? textoDaMarca(*restam) : std::string("disponível");
            log::info(s.id(), "product " + std::to_string(produto) + " marked " + marca);
            s.notice("Esgotados", descricao + ": " + marca);
        },
        ui::Keypad::numeric);
}

}  // namespace quorvel
