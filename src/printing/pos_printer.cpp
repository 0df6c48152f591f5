/*
 * Turns a receipt text into the bytes of the printer's model and sends them, or packs them into a
 * PrintJob for the queue. Imprimir and trabalho both go through renderizar, so direct and queued
 * tickets are built alike. A port is opened and closed within one call: ativo_ is a flag, not an
 * open port.
 */
#include "printing/pos_printer.h"

#include <algorithm>

#include "platform/log.h"
#include "printing/comandos.h"
#include "printing/port_connection.h"
#include "printing/printer_error.h"

namespace quorvel::printing {

void PosPrinter::setPorta(std::string porta) {
    if (porta != porta_) ativo_ = false;
    porta_ = std::move(porta);
}

void PosPrinter::setModelo(Modelo m) {
    if (m != modelo_) ativo_ = false;
    modelo_ = m;
}

void PosPrinter::Ativar() {
    try {
        auto porta = PortConnection::open(ports_.resolve(porta_), ports_.timeouts());
        porta.fecha();
        ativo_ = true;
    } catch (const PrinterError& e) {
        ativo_ = false;
        log::warn(sessao_, std::string("printer not activated: ") + e.what());
        throw;
    }
}

std::string PosPrinter::renderizar(const std::string& AString, bool PulaLinha, bool DecodificarTags,
                                   bool CodificarPagina, int Copias) const {
    OpcoesDeTexto opcoes{DecodificarTags, CodificarPagina, colunas_};
    std::string corpo = decodificaTexto(AString, modelo_, opcoes);
    // Part of the repeated body, so two copies of AB give the start bytes once, then AB and a line
    // break twice.
    if (PulaLinha) corpo += "\r\n";
    std::string bytes = inicioDaImpressao(modelo_);
    // A count of 0 or -3 still gives one copy.
    for (int i = 0; i < std::max(1, Copias); ++i) bytes += corpo;
    return bytes;
}

PrintJob PosPrinter::trabalho(const std::string& AString, const std::string& depois,
                              std::string rotulo) const {
    PrintJob job;
    job.porta = ports_.resolve(porta_);
    // depois skips the tag and code page conversion, so it must already be in the model's
    // commands.
    job.bytes = renderizar(AString, false, true, true, 1) + depois;
    job.rotulo = std::move(rotulo);
    job.verificarStatus = respondeStatus(modelo_);
    job.confirmarRecebimento = sempreRespondeStatus(modelo_);
    return job;
}

void PosPrinter::Imprimir(const std::string& AString, bool PulaLinha, bool DecodificarTags,
                          bool CodificarPagina, int Copias) {
    std::string destino = porta_;
    try {
        auto endereco = ports_.resolve(porta_);
        destino = endereco.destino();
        // Rendered before the port is opened, so the port is not held meanwhile.
        std::string bytes = renderizar(AString, PulaLinha, DecodificarTags, CodificarPagina, Copias);
        auto porta = PortConnection::open(endereco, ports_.timeouts());
        if (VerificarImpressora && respondeStatus(modelo_)) porta.verificaStatus();
        porta.envia(bytes);
        porta.fecha();
        ativo_ = true;
        log::debug(sessao_, "printed " + std::to_string(bytes.size()) + " bytes on " + destino + " as " +
                                std::string(nomeDoModelo(modelo_)));
    } catch (const PrinterError& e) {
        log::warn(sessao_, std::string("print failed: ") + e.what());
        throw;
    }
}

}  // namespace quorvel::printing
