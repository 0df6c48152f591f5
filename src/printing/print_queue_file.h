#pragma once
// The print queue's file: what it keeps of each ticket, written so that a damaged file is told
// from a whole one, and replaced so that a stop at any moment leaves the old file or the new one.
//
// Version 3 is one header line and one line per entry, fields separated by tabs, texts
// hex-encoded ("=" then two hex digits per byte), each line closed by the CRC-32 of all before its
// last tab:
//
//     quorvel-fila-impressao 3 TAB <entries> TAB <index> TAB <crc>
//     <when> TAB <tries> ... TAB <witness lines> TAB <crc>
//
// The header counts the entries and names each (label, table, kind and lines of its witness), so a
// reading that finds fewer than were written (the file emptied, or cut at a line end) says which
// tickets it lost. Files of versions 1 and 2, without count or checks, are still read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printing/print_queue.h"

namespace quorvel::printing {

// One entry as the file keeps it.
struct EntradaDaFila {
    PrintJob job;
    char estado = 'c';       // 'p' prepared, 'c' confirmed, 'u' undecided
    std::int64_t desde = 0;  // when it came, in Unix seconds
    int tentativas = 0;
    bool podeTerSaido = false;
    bool desistiu = false;
    std::string ultimoErro;
};

// An entry the file held that a reading could not take back, with what can still be told of it.
struct EntradaPerdida {
    std::string nome;  // for the log: its label, or where it was in the file
    std::string rotulo;
    std::string mesa;       // as PrintJob::mesa; empty when not known
    Testemunha testemunha;  // Tipo::nenhuma when not known
};

struct LeituraDaFila {
    std::vector<EntradaDaFila> entradas;  // in the file's order
    std::vector<EntradaPerdida> perdidas;
    std::string dano;  // empty when the file is whole; else what is wrong with it, for the log
};

std::string textoDaFila(const std::vector<EntradaDaFila>& entradas);
LeituraDaFila leTextoDaFila(std::string_view texto);

}  // namespace quorvel::printing
