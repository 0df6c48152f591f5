/*
 * Finds a lock's holder by turning the lock file's device and inode into text and searching the
 * kernel's lock table for a FLOCK entry that carries it.
 */
#include "printing/fila_em_uso.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quorvel::printing {

std::optional<long> processoComAFila(const std::string& arquivo) {
    struct stat st {};
    if (arquivo.empty() || ::stat((arquivo + ".lock").c_str(), &st) != 0) return std::nullopt;
    // Hex device numbers and a decimal inode, as the kernel prints them, because the match below
    // compares text.
    char onde[64];
    std::snprintf(onde, sizeof onde, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 2602 fe:00:11051667 0 EOF"; a waiter's line has "->" after the number.
    std::ifstream travas("/proc/locks");
    std::string linha;
    while (std::getline(travas, linha)) {
        std::istringstream campos(linha);
        std::string numero, tipo, modo, acesso, arquivoDaTrava;
        long pid = 0;
        // On a waiter's line "->" lands in tipo, so a process still queueing is not returned as
        // holder.
        if (!(campos >> numero >> tipo) || tipo != "FLOCK") continue;
        if (campos >> modo >> acesso >> pid >> arquivoDaTrava && arquivoDaTrava == onde) return pid;
    }
    return std::nullopt;
}

}  // namespace quorvel::printing
