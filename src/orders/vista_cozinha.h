#pragma once
// One view of the lines waiting in the kitchen per database, shared by every kitchen display of
// the server: the displays read it instead of asking the database each.
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "orders/vista_periodica.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/fixed.h"

namespace quorvel {

// An order line sent to production (a control number) and not marked ready (`produziu`), with
// what routes its ticket: its product's group and the group's printer path.
struct LinhaCozinha {
    std::int64_t numero = 0;
    std::int64_t sequencia = 0;
    std::int64_t codigo = 0;   // codigo_produto
    std::int64_t produto = 0;  // codigoprincipal: the product of a variant too
    std::int64_t ncontrole = 0;
    std::string descricao;  // with the variant's "/tipo1/tipo2"
    Fixed quantidade;
    std::string notas;  // texto_servico, trimmed
    std::int64_t vendedor = 0;
    std::string nomeVendedor;
    bool comanda = false;      // the header is a tab
    std::int64_t grupo = 0;    // the product's group code; 0 without a group row
    bool temGrupo = false;     // the group row exists
    std::string caminhoGrupo;  // its printer path, trimmed (may be empty)
    // When the order was sent: when this server first saw its control number, or, for one already
    // there at the first read, the time of its latest line.
    DateTime enviado;
    int tempo = 0;  // with courses on: the course of a held line (in EstadoCozinha::retidas)
    bool operator==(const LinhaCozinha& o) const;
};

// The lines waiting at one moment, oldest order first, or the error of the read.
struct EstadoCozinha {
    std::vector<LinhaCozinha> linhas;
    // With courses on: the lines held until their course is fired, in table and line order.
    std::vector<LinhaCozinha> retidas;
    std::exception_ptr erro;
    std::string textoErro;
    bool mesmoQue(const EstadoCozinha& o) const { return linhas == o.linhas && retidas == o.retidas; }
    void confirma() const;
};

// The shared view of the waiting lines of one database (see VistaPeriodica).
class VistaCozinha : public VistaPeriodica<EstadoCozinha> {
  public:
    // `relogio` stamps the orders this server sees sent; with `tempos` (courses on) the held lines
    // are read too.
    VistaCozinha(db::ConnectParams params, std::shared_ptr<db::AttachmentPool> pool,
                 std::chrono::milliseconds intervalo, Clock relogio, bool tempos = false);

    // The statement of a refresh; `onde` narrows it further ("and orcamento.numero=?").
    static std::string sql(const std::string& onde = {});
    // The held lines, with their course (courses on).
    static std::string sqlRetidas();
    // A line of a row of that statement, without its time sent.
    static LinhaCozinha linhaDaLinha(const db::ResultSet& r, const std::vector<db::Value>& row);
};

}  // namespace quorvel
