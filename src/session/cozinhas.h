#pragma once
// The kitchen display of the installation: its settings, and per database the shared view of the
// lines waiting and the board the displays share; and the sessions of the waiters to tell when a
// dish is ready.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orders/cozinha.h"
#include "orders/quadro_cozinha.h"
#include "orders/vista_cozinha.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/ui/session.h"

namespace quorvel {

class Cozinhas {
  public:
    Cozinhas(ConfiguracaoCozinha configuracao, std::shared_ptr<db::AttachmentPool> pool,
             std::chrono::milliseconds intervalo);
    const ConfiguracaoCozinha& configuracao() const { return configuracao_; }
    // The server's clock (a test hands its own before the first use).
    void usaRelogio(Clock relogio) { relogio_ = std::move(relogio); }
    DateTime agora() const { return relogio_(); }

    std::shared_ptr<VistaCozinha> vista(const db::ConnectParams& banco);
    // Whether the courses are on in a database, asked when its view is made: it reads the held lines too.
    void usaTempos(std::function<bool(const db::ConnectParams&)> comTempos) {
        comTempos_ = std::move(comTempos);
    }
    // This server wrote to `banco`: its view, when some display made one, reads again.
    void invalida(const db::ConnectParams& banco);
    std::shared_ptr<QuadroCozinha> quadro(const db::ConnectParams& banco);
    // Every view's statements so far.
    std::uint64_t leituras() const;

    // A session that may sign in as a waiter: it is told what the kitchen made ready.
    void registra(const std::shared_ptr<ui::Session>& sessao);
    // Runs `tarefa` on the thread of every live session registered, between its events.
    void paraCadaSessao(const std::function<void(ui::Session&)>& tarefa);

  private:
    ConfiguracaoCozinha configuracao_;
    std::shared_ptr<db::AttachmentPool> pool_;
    std::chrono::milliseconds intervalo_;
    Clock relogio_ = systemNow;
    std::function<bool(const db::ConnectParams&)> comTempos_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<VistaCozinha>> vistas_;
    std::map<std::string, std::shared_ptr<QuadroCozinha>> quadros_;
    std::vector<std::weak_ptr<ui::Session>> sessoes_;
};

}  // namespace quorvel
