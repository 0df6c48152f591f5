/*
 * Reads the marks of the current day into a map from product code to remaining quantity and puts
 * one mark into words for a screen. VistaPeriodica runs the lambda handed to it and shares the
 * result, so de() only searches a state already read.
 */
#include "orders/vista_esgotados.h"

#include "orders/routines.h"
#include "platform/format.h"

namespace quorvel {

std::optional<Fixed> EstadoEsgotados::de(std::int64_t codigo) const {
    auto i = restam.find(codigo);
    if (i == restam.end()) return std::nullopt;
    return i->second;
}

VistaEsgotados::VistaEsgotados(db::ConnectParams params, std::shared_ptr<db::AttachmentPool> pool,
                               std::chrono::milliseconds intervalo, Clock relogio)
    : VistaPeriodica(
          std::move(params), std::move(pool), intervalo,
          [relogio = std::move(relogio)](db::Connection& conexao) {
              auto novo = std::make_shared<EstadoEsgotados>();
              // The clock is asked at every refresh, so the first one after midnight reads the new
              // day's marks.
              const db::ResultSet r = conexao.select("select PRODUTO, RESTAM from QV_ESGOTADO where DIA=?",
                                                     {isoDate(relogio().date)});
              for (const auto& row : r.rows) novo->restam[row[0].asInteger()] = row[1].asFixed();
              return novo;
          },
          "the products sold out") {}

std::string textoDaMarca(Fixed restam) {
    return restam > Fixed{} ? "restam " + formatBrShort(restam) : "Esgotado";
}

}  // namespace quorvel
