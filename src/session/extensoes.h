#pragma once
// What Quorvel keeps in tables of its own ([extensions] own_tables): per database, whether the
// tables are there (created or migrated the first time a session needs them), and the shared view
// of the products sold out; and the courses' settings. Null in the context when the extension is off: nothing
// of it runs.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "orders/tempos.h"
#include "orders/vista_esgotados.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"

namespace quorvel {

class Extensoes {
  public:
    Extensoes(std::shared_ptr<db::AttachmentPool> pool, std::chrono::milliseconds intervalo,
              orders::Tempos tempos = {});
    // The courses (orders/tempos.h): off when no group has one.
    const orders::Tempos& tempos() const { return tempos_; }
    // The server's clock (a test hands its own before the first use).
    void usaRelogio(Clock relogio) { relogio_ = std::move(relogio); }
    DateTime agora() const { return relogio_(); }

    // Whether our tables are ready in `banco`, creating or migrating them the first time; a
    // failure is logged and tried again only kEsperaAposFalha later (the features stay hidden
    // meanwhile), so that a database user who may not create tables does not cost every add a try.
    bool prontas(const db::ConnectParams& banco);
    static constexpr std::chrono::seconds kEsperaAposFalha{60};
    // Today's sold-out marks of `banco`.
    std::shared_ptr<VistaEsgotados> esgotados(const db::ConnectParams& banco);
    // This server changed a mark in `banco`: every screen that shows them reads again.
    void invalida(const db::ConnectParams& banco);

  private:
    std::shared_ptr<db::AttachmentPool> pool_;
    std::chrono::milliseconds intervalo_;
    orders::Tempos tempos_;
    Clock relogio_ = systemNow;
    std::mutex mutex_;
    std::map<std::string, bool> prontas_;       // databases whose tables are ready
    std::map<std::string, DateTime> falharam_;  // when the last try failed, by database
    std::map<std::string, std::shared_ptr<VistaEsgotados>> esgotados_;
};

}  // namespace quorvel
