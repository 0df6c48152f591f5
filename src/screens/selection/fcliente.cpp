/*
 * Shows the customer list in an HTML page and reacts to the events that page sends back. Showing
 * the form runs an unfiltered search and builds the page; a search event repeats both steps with
 * the text typed. A pick is read again by its code, copied into the session's customer fields, and
 * then leads to the chooser in tab mode or to the table screen otherwise. The list and the single
 * pick share the session query sqlclientes, so reading one replaces the result of the other.
 */
#include "screens/selection/fcliente.h"

#include "platform/format.h"
#include "platform/ui/session.h"
#include "screens/ordering/fmesa.h"
#include "screens/selection/fescolhemesa.h"
#include "screens/selection/fmapacomandas.h"
#include "screens/selection/fmapamesas.h"
#include "session/abre_comanda.h"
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

// Leaves the result open in sqlclientes for PreencherTabelaCliente. A failed read is reported here
// and not passed on to the caller.
void Tfcliente::pesquisacliente(const std::string& texto) {
    Tgeral& g = geral();
    g.sqlclientes.close();
    // One row more than the page shows is asked for, 301 for a limit of 300, so that the list can
    // tell a full page from a cut one without counting the table.
    std::string sql =
        "select first " + std::to_string(kMaxClientes + 1) +
        " codigo,nome,nomefantasia,enderecor,cnpj,cpf,telefone_do_contato,dddfoneresidencial,"
        "foneresidencial,dddfonecontato,fonecontato,cidader,bairror,cepr,ufr,email1 from clientes "
        "where codigo<>0";
    std::vector<db::Param> padroes;
    if (!texto.empty()) {
        sql +=
            " and (upper(nome) like upper(cast(? as varchar(80))) or upper(cpf) like upper(cast(? as "
            "varchar(80))) or upper(fonecontato) like upper(cast(? as varchar(80))) or "
            "upper(foneresidencial) "
            "like upper(cast(? as varchar(80))))";
        // The text is bound as a parameter, never joined to the SQL. Cut to 60 and wrapped in two
        // percent signs, the pattern has at most 62 characters and fits the varchar(80) casts. The
        // same pattern fills the four placeholders.
        const std::string padrao = "%" + leftChars(texto, kMaxPesquisa) + "%";
        padroes = {padrao, padrao, padrao, padrao};
    }
    g.sqlclientes.setSql(sql + " order by nome");
    g.sqlclientes.setParams(std::move(padroes));
    try {
        g.sqlclientes.open();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar consulta de Clientes ", e);
    }
}

// Walks the open result from its first row. The markup begins with the tbody tag itself, because
// mostraPagina replaces that tag with all of this.
Html Tfcliente::PreencherTabelaCliente() {
    db::Query& q = geral().sqlclientes;
    std::string corpo(kCorpo);
    int n = 0;
    for (q.first(); !q.eof() && n < kMaxClientes; q.next(), ++n) {
        std::string doc = q.text("cpf");
        // A customer without a CPF is listed by CNPJ, in the same column.
        if (doc.empty()) doc = q.text("cnpj");
        // The code is a whole number from the database: written as digits it stays one.
        corpo += "<tr><td>" + html::escape(doc) + "</td><td>" + html::escape(q.text("nome")) +
                 R"(</td><td><button class="btn btn-success btn-xs" onclick="confirmacliente()" +
                 std::to_string(q.field("codigo").asInteger()) +
                 R"x()"><i class="fas fa-check"></i></button></td></tr>)x";
    }
    // Rows left over mean the limit stopped the loop. With 301 rows it ends at n = 300 with the
    // cursor on the last one, and the notice is added; with exactly 300 the cursor is at the end
    // and it is not.
    if (!q.eof())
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

// Every refusal returns before the first session field is written, so a failed pick leaves the
// previous customer data whole rather than half replaced.
bool Tfcliente::pegadadoscliente(const std::string& codigo) {
    Tgeral& g = geral();
    // A code forged in the page is no customer.
    auto n = parseInteger(codigo);
    if (!n) return false;
    g.sqlclientes.close();
    g.sqlclientes.setSql(
        "select codigo,nome,nomefantasia,enderecor,numeror,cnpj,rg,cpf,telefone_do_contato,"
        "dddfoneresidencial,foneresidencial,dddfonecontato,fonecontato,cidader,bairror,cepr,ufr,email1,"
        "complementor from clientes where codigo=?");
    g.sqlclientes.setParams({*n});
    try {
        g.sqlclientes.open();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao pegar dados do Cliente ", e);
        return false;
    }
    if (g.sqlclientes.recordCount() != 1) return false;
    const db::Query& q = g.sqlclientes;
    g.codcliente = q.text("codigo");
    g.nomecliente = q.text("nome");
    g.cpfcliente = q.text("cpf");
    g.rgcliente = q.text("rg");
    // The house number becomes part of the address line and is also kept alone in the next field.
    g.enderecocliente = q.text("enderecor") + " Nº " + q.text("numeror");
    g.numeroenderecocliente = q.text("numeror");
    g.bairrocliente = q.text("bairror");
    g.complementocliente = q.text("complementor");
    g.cidadecliente = q.text("cidader");
    g.ufcliente = q.text("ufr");
    g.fonecliente = q.text("dddfoneresidencial") + " " + q.text("foneresidencial");
    return true;
}

void Tfcliente::UnimURLFrame1AjaxEvent(const std::string& EventName,
                                       const std::map<std::string, std::string>& Params) {
    Tgeral& g = geral();
    if (EventName == "Voltar") {
        // Going back drops the picked customer, so that it does not follow the waiter to the next
        // table or tab.
        esqueceCliente(g);
        close();
        if (g.modoComanda())
            session().form<Tfmapacomandas>().show();
        else
            session().form<Tfmapamesas>().show();
    } else if (EventName == "confirmacliente") {
        // On failure the form stays open with its page, and another customer can be picked.
        if (!pegadadoscliente(param(Params, "codigo"))) {
            session().showMessage("<center>Cliente não encontrado</center>"_html);
            return;
        }
        close();
        if (g.modoComanda()) {
            // The chooser fills its field from this number when it is shown, so clearing it makes
            // a new tab start with an empty field. The table branch keeps the number already
            // chosen.
            g.gnumeromesa.clear();
            session().form<Tfescolhemesa>().show();
        } else {
            session().form<Tfmesa>().situacaodaMesa();
        }
    } else if (EventName == "PesquisarCliente") {
        pesquisacliente(param(Params, "textopesquisa"));
        mostraPagina();
    }
}

}  // namespace quorvel
