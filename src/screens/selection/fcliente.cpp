#include "screens/selection/fcliente.h"

#include <algorithm>

#include "orders/clientes.h"
#include "platform/format.h"
#include "platform/json.h"
#include "platform/ui/session.h"
#include "screens/ordering/fmesa.h"
#include "screens/selection/fescolhemesa.h"
#include "session/cabecalho.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {
// This exact text marks the place in the page template where the rows go. It is both searched for
// and written back, so it must match the template character for character.
constexpr std::string_view kCorpo = R"(<tbody id="tabelac" style="overflow: auto;">)";
// Longer search texts than any column searched cannot match anything.
constexpr std::size_t kMaxPesquisa = 60;

// Gives an empty string for a parameter the page did not send, so a missing code fails to parse
// and a missing search text lists everyone.
std::string param(const std::map<std::string, std::string>& p, const char* name) {
    auto it = p.find(name);
    return it == p.end() ? std::string() : it->second;
}
}  // namespace

Tfcliente::Tfcliente(ui::Session& session) : ui::Form(session, "fcliente") {
    setCaption("Identifique o Cliente");
    setTitleBar(false);
    UnimURLFrame1.setAlign(ui::Align::client);
    UnimURLFrame1.onAjax = [this](const std::string& name, const std::map<std::string, std::string>& params) {
        UnimURLFrame1AjaxEvent(name, params);
    };
}

Tgeral& Tfcliente::geral() const {
    return Tgeral::of(session());
}

// The query has to run before the page is built, because the rows are taken from its open result.
void Tfcliente::onShow() {
    pesquisacliente("");
    mostraPagina();
}

void Tfcliente::pesquisacliente(const std::string& texto) {
    clientes_.clear();
    try {
        clientes_ = orders::pesquisaClientes(geral().conexaousuarios, texto, kMaxClientes, kMaxPesquisa);
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar consulta de Clientes ", e);
    }
}

Html Tfcliente::PreencherTabelaCliente() {
    std::string corpo(kCorpo);
    const std::size_t mostrados = std::min(clientes_.size(), static_cast<std::size_t>(kMaxClientes));
    for (std::size_t i = 0; i < mostrados; ++i) {
        const orders::ClienteDaLista& c = clientes_[i];
        const std::string& doc = c.cpf.empty() ? c.cnpj : c.cpf;
        // The code is a whole number from the database: written as digits it stays one. The page's
        // own script calls confirmacliente with it (the page runs no inline handler).
        corpo += "<tr><td>" + html::escape(doc) + "</td><td>" + html::escape(c.nome) +
                 R"(</td><td><button class="btn btn-success btn-xs" data-codigo=")" +
                 std::to_string(c.codigo) + R"("><i class="fas fa-check"></i></button></td></tr>)";
    }
    if (clientes_.size() > mostrados)
        corpo += "<tr><td colspan=\"3\"><i>Mais de " + std::to_string(kMaxClientes) +
                 " clientes: refine a pesquisa.</i></td></tr>";
    return Html{corpo};
}

// Works on a copy of the template, so each search starts from the unfilled page. If the marker is
// not found, the page is shown without rows.
void Tfcliente::mostraPagina() {
    std::string pagina = geral().templates().cliente;
    auto p = pagina.find(kCorpo);
    if (p != std::string::npos) pagina.replace(p, kCorpo.size(), PreencherTabelaCliente().markup);
    UnimURLFrame1.setHtml(Html{pagina});
}

bool Tfcliente::pegadadoscliente(const std::string& codigo) {
    Tgeral& g = geral();
    // A code forged in the page is no customer.
    auto n = parseInteger(codigo);
    if (!n) return false;
    std::optional<orders::Cliente> c;
    try {
        c = orders::leCliente(g.conexaousuarios, *n);
    } catch (const std::exception& e) {
        session().errorReport("Erro ao pegar dados do Cliente ", e);
        return false;
    }
    if (!c) return false;
    g.cliente = std::move(*c);
    return true;
}

void Tfcliente::UnimURLFrame1AjaxEvent(const std::string& EventName,
                                       const std::map<std::string, std::string>& Params) {
    Tgeral& g = geral();
    if (EventName == "Voltar") {
        esqueceCliente(g);
        // The map it was opened from draws itself again as it comes back on top.
        close();
    } else if (EventName == "confirmacliente") {
        if (!pegadadoscliente(param(Params, "codigo"))) {
            session().showMessage("<center>Cliente não encontrado</center>"_html);
            return;
        }
        close();
        if (g.modoComanda()) {
            g.escolheNumero(std::nullopt);
            session().form<Tfescolhemesa>().show();
        } else {
            session().form<Tfmesa>().situacaodaMesa();
        }
    } else if (EventName == "PesquisarCliente") {
        pesquisacliente(param(Params, "textopesquisa"));
        mostraPagina();
    } else if (EventName == "FiltrarCliente") {
        // The search as the waiter types: only the rows change, so the field keeps its text and
        // the keyboard stays up.
        pesquisacliente(param(Params, "textopesquisa"));
        const std::int64_t pedido = parseInteger(param(Params, "pedido")).value_or(0);
        std::string linhas = PreencherTabelaCliente().markup.substr(kCorpo.size());
        session().callFrame(UnimURLFrame1, "mostraClientes", json::array{pedido, json::string(linhas)});
    }
}

}  // namespace quorvel
