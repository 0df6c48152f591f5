/*
 * Works out where an order line stands from column values already read, and builds the SQL
 * fragments that find or change such lines. The fragments are plain concatenation: the alias goes
 * into the text as given, and callers bind a value for each "?" in the order the fragments are
 * joined.
 */
#include "orders/estado_linha.h"

#include "orders/model.h"
#include "platform/format.h"

namespace quorvel::orders {

namespace {
std::string col(std::string_view t, const char* coluna) {
    return std::string(t) + "." + coluna;
}
const std::string kSim = std::string("'") + model::kSim + "'";
}  // namespace

bool marcaDePronta(std::string_view produziu) {
    return upper(trim(produziu)) == model::kSim;
}

EstadoLinha estadoDaLinha(std::int64_t ncontrole, std::string_view imprimiuproducao,
                          std::string_view produziu, bool ticketNaoImpresso, bool retida) {
    // The order of the tests decides. A line with ncontrole 0 and produziu " sim " is ready, and
    // retida counts only while ncontrole is 0.
    if (marcaDePronta(produziu)) return EstadoLinha::pronta;
    if (ncontrole == 0) return retida ? EstadoLinha::retida : EstadoLinha::naoEnviada;
    if (ticketNaoImpresso) return EstadoLinha::naoImpressa;
    return upper(trim(imprimiuproducao)) == model::kSim ? EstadoLinha::impressa : EstadoLinha::enviada;
}

namespace linha_sql {

std::string naoEnviada(std::string_view t) {
    return "coalesce(" + col(t, "ncontrole") + ",0)=0";
}

std::string enviada(std::string_view t) {
    return "coalesce(" + col(t, "ncontrole") + ",0)<>0";
}

std::string doEnvio(std::string_view t) {
    return "coalesce(" + col(t, "ncontrole") + ",0)=?";
}

std::string semTicket(std::string_view t) {
    // Without the coalesce a null column would compare as unknown, and lines no ticket ever
    // claimed would drop out.
    return "coalesce(" + col(t, "imprimiuproducao") + ",'')<>" + kSim;
}

std::string comTicket(std::string_view t) {
    return col(t, "imprimiuproducao") + "=" + kSim;
}

std::string aguardaTicket(std::string_view t) {
    return enviada(t) + " and " + semTicket(t) + " and coalesce(" + col(t, "produziu") + ",'')=''";
}

std::string marcaDeProducao(std::string_view t) {
    // The cast gives the bound mark a type of its own instead of one derived from the other side.
    return "coalesce(" + col(t, "produziu") + ",'')=cast(? as varchar(20))";
}

std::string pronta(std::string_view t) {
    return "upper(trim(coalesce(" + col(t, "produziu") + ",'')))=" + kSim;
}

std::string naoPronta(std::string_view t) {
    return "upper(trim(coalesce(" + col(t, "produziu") + ",'')))<>" + kSim;
}

namespace {
std::string marcaDeRetida(std::string_view t, const char* mais) {
    // `mais` lands inside the exists, so its condition must hold on the same QV_TEMPO row that is
    // marked held.
    return "exists (select 1 from QV_TEMPO where QV_TEMPO.NUMERO=" + col(t, "numero") +
           " and QV_TEMPO.SEQUENCIA=" + col(t, "sequencia") + " and QV_TEMPO.RETIDA=1" + mais + ")";
}
}  // namespace

std::string retida(std::string_view t) {
    return marcaDeRetida(t, "");
}

std::string naoRetida(std::string_view t) {
    return "not " + marcaDeRetida(t, "");
}

std::string retidaNoTempo(std::string_view t) {
    return marcaDeRetida(t, " and QV_TEMPO.TEMPO=?");
}

std::string envia() {
    return "ncontrole=?";
}

std::string reivindica() {
    return "imprimiuproducao=" + kSim;
}

std::string marcaPronta() {
    return "produziu=" + kSim;
}

std::string voltaMarca() {
    return "produziu=?";
}

}  // namespace linha_sql

}  // namespace quorvel::orders
