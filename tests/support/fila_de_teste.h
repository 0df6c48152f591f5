#pragma once
// What only the tests do to a print queue: queue a job for the background without a unit of work,
// run a pass now instead of waiting for its time, and list what waits.
#include <vector>

#include "printing/print_queue.h"

namespace quorvel::test {

struct FilaDeTeste {
    static void enfileira(printing::PrintQueue& fila, printing::PrintJob job) {
        fila.enfileira(std::move(job));
    }
    static void tentaTodasAgora(printing::PrintQueue& fila) { fila.tentaTodasAgora(); }
    static std::vector<printing::PendingPrint> pendentes(const printing::PrintQueue& fila) {
        return fila.pendentes();
    }
};

}  // namespace quorvel::test
