#include "orders/clientes.h"

#include "orders/routines.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "platform/search_fold.h"

namespace quorvel::orders {

namespace {
// A text of digits and the punctuation of documents and phones ("111.444.777-35", "(11) 5041")
// is looked for by its digits alone.
bool soDigitos(std::string_view texto) {
    bool digito = false;
    for (char c : texto) {
        if (c >= '0' && c <= '9')
            digito = true;
        else if (c != ' ' && c != '.' && c != '-' && c != '/' && c != '(' && c != ')')
            return false;
    }
    return digito;
}
}  // namespace

bool clienteCombina(const std::vector<std::string>& campos, const std::string& texto) {
    if (soDigitos(texto)) {
        const std::string digitos = somenteNumeros(texto);
        for (const std::string& c : campos)
            if (somenteNumeros(c).find(digitos) != std::string::npos) return true;
    }
    const std::string dobrado = foldForSearch(texto);
    for (const std::string& c : campos)
        if (foldForSearch(c).find(dobrado) != std::string::npos) return true;
    return false;
}

std::vector<ClienteDaLista> pesquisaClientes(db::Connection& conn, const std::string& texto, int maximo,
                                             std::size_t maxTexto) {
    // Case and accents are folded here, over the rows, rather than in SQL: the back office's
    // columns are WIN1252 (or NONE) with whatever collation it chose, and reach us as UTF-8; no
    // collation of the schema can be relied on to fold "JOSÉ" to "jose". The search text never
    // goes into the statement.
    const std::string busca = leftChars(texto, maxTexto);
    std::string sql = "select ";
    if (busca.empty()) sql += "first " + std::to_string(maximo + 1) + " ";
    sql +=
        "codigo,nome,nomefantasia,enderecor,cnpj,cpf,telefone_do_contato,dddfoneresidencial,"
        "foneresidencial,dddfonecontato,fonecontato,cidader,bairror,cepr,ufr,email1 from clientes "
        "where codigo<>0 order by nome";
    db::Query q(conn, "sqlclientes");
    q.setSql(sql);
    q.open();
    std::vector<ClienteDaLista> out;
    for (; !q.eof() && out.size() < static_cast<std::size_t>(maximo) + 1; q.next()) {
        ClienteDaLista c{q.field("codigo").asInteger(), q.text("nome"), q.text("cpf"), q.text("cnpj")};
        if (!busca.empty() &&
            !clienteCombina({c.nome, c.cpf, c.cnpj, q.text("fonecontato"), q.text("foneresidencial")}, busca))
            continue;
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<Cliente> leCliente(db::Connection& conn, std::int64_t codigo) {
    db::Query q(conn, "sqlclientes");
    q.setSql(
        "select codigo,nome,nomefantasia,enderecor,numeror,cnpj,rg,cpf,telefone_do_contato,"
        "dddfoneresidencial,foneresidencial,dddfonecontato,fonecontato,cidader,bairror,cepr,ufr,email1,"
        "complementor from clientes where codigo=?");
    q.setParams({codigo});
    q.open();
    if (q.recordCount() != 1) return std::nullopt;
    return Cliente{q.text("codigo"),
                   q.text("nome"),
                   q.text("cpf"),
                   q.text("rg"),
                   q.text("enderecor") + " Nº " + q.text("numeror"),
                   q.text("numeror"),
                   q.text("bairror"),
                   q.text("complementor"),
                   q.text("cidader"),
                   q.text("ufr"),
                   q.text("dddfoneresidencial") + " " + q.text("foneresidencial")};
}

}  // namespace quorvel::orders
