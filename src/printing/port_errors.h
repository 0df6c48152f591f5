#pragma once
#include <chrono>
#include <string>

#include "printing/port.h"
#include "printing/printer_error.h"

namespace quorvel::printing {

// Words for an errno of a port, in the waiter's language.
std::string motivoDoErro(int err);
// "5 s", "0,3 s".
std::string segundos(std::chrono::milliseconds t);

PrinterError erroAoAbrir(const PortAddress& a, const std::string& motivo);
PrinterError erroSemImpressora(const PortAddress& a, const std::string& motivo);
PrinterError erroAoEnviar(const PortAddress& a, const std::string& motivo);
// fazendo: "ao conectar com a impressora".
PrinterError erroTempoEsgotado(const PortAddress& a, const std::string& fazendo, std::chrono::milliseconds t);

}  // namespace quorvel::printing
