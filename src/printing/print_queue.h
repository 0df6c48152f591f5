#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "printing/port.h"

namespace quorvel::printing {

// A print that could not be sent: the port it was meant for and its exact bytes (text and
// cut), with a label for the log ("Mesa 12, setor BEBIDAS").
struct PrintJob {
    PortAddress porta;
    std::string bytes;
    std::string rotulo;
    bool verificarStatus = true;  // ask the printer's status first (models that answer it)
};

struct PendingPrint {
    std::string rotulo;
    std::string destino;  // PortAddress::destino()
    int tentativas = 0;   // the first, failed, try included
    std::string ultimoErro;
};

// Prints that failed, tried again in the background until they go through or their time runs
// out. One per server, shared by every session. Jobs for one port are sent in the order they
// came; a job that still fails holds back the later ones of its port, never those of others.
class PrintQueue {
  public:
    struct Options {
        std::chrono::milliseconds intervalo{15000};  // between tries of a job
        std::chrono::milliseconds prazo{5 * 60000};  // how long a job is tried before it is given up
        PortTimeouts timeouts;
    };

    explicit PrintQueue(Options o);
    ~PrintQueue();  // stops the background thread; jobs still pending are logged as not printed
    PrintQueue(const PrintQueue&) = delete;
    PrintQueue& operator=(const PrintQueue&) = delete;

    void enqueue(PrintJob job);
    // One pass over every pending job now, whatever its next try time, in the calling thread.
    void retryNow();
    std::vector<PendingPrint> pending() const;

  private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::size_t id;
        PrintJob job;
        int tentativas = 1;
        Clock::time_point desde;
        Clock::time_point proxima;
        std::string ultimoErro;
    };

    void loop();
    void pass(bool todos);
    bool tenta(const PrintJob& job, std::string& erro) const;

    Options opcoes_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<Entry> fila_;
    std::size_t proximoId_ = 1;
    bool parar_ = false;
    std::mutex passe_;  // one pass at a time
    std::thread thread_;
};

}  // namespace quorvel::printing
