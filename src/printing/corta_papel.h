#pragma once
#include <string>
#include <string_view>

#include "printing/port.h"

namespace quorvel::printing {

// Whether the operator's cut flag (mesaac18) is on: trimmed and in upper case it is "TRUE".
bool corteLigado(std::string_view mesaac18);

// The paper-cut bytes of a printer name (compared in upper case) followed by CR LF: EPSON
// 1D 56 01, DARUMA 1B 6D, BEMATECH 1B 77 01, MECAF 0A 11. Any other name: no bytes at all.
std::string sequenciaDeCorte(std::string_view impressora);

// Sends the cut of printer `impressora` to port `Porta` (through the installation's map, like
// the print before it) when the cut flag is on. True when it wrote, false when the flag is off.
// A name outside the table still opens the port and writes nothing: a file port is created
// empty. Throws PrinterError when the port cannot take it.
bool CortaPapel(const std::string& impressora, const std::string& Porta, std::string_view mesaac18,
                const PrinterPorts& ports);
// The same with the flag already read (ParametrosDeEntrada::mesaac18).
bool cortaPapelSe(bool corta, const std::string& impressora, const std::string& Porta,
                  const PrinterPorts& ports);

}  // namespace quorvel::printing
