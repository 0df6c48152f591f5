#include "orders/clientes.h"

#include "platform/db/query.h"
#include "platform/format.h"

namespace quorvel::orders {

std::vector<ClienteDaLista> pesquisaClientes(db::Connection& conn, const std::string& texto, int maximo,
                                             std::size_t maxTexto) {
    std::string sql =
        "select first " + std::to_string(maximo + 1) +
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
        const std::string padrao = "%" + leftChars(texto, maxTexto) + "%";
        padroes = {padrao, padrao, padrao, padrao};
    }
    db::Query q(conn, "sqlclientes");
    q.setSql(sql + " order by nome");
    q.setParams(std::move(padroes));
    q.open();
    std::vector<ClienteDaLista> out;
    for (; !q.eof(); q.next())
        out.push_back(
            ClienteDaLista{q.field("codigo").asInteger(), q.text("nome"), q.text("cpf"), q.text("cnpj")});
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
