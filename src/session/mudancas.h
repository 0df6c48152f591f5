#pragma once
// What changed that the screens of one session may be showing, told to them instead of found
// among them: a screen listens while it lives, says whether it shows a table's contents, and
// redraws itself when it shows what changed. The session's own thread only.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>

namespace quorvel {

class Mudancas {
  public:
    enum class Oque {
        linhas,   // the lines of table (or tab) `mesa` changed (the kitchen marked some ready)
        marcas,   // what the maps mark (the kitchen's ready dishes) changed
        aEnviar,  // this session added a line to `mesa`: the count of lines waiting to be sent
    };
    struct Mudanca {
        Oque oque = Oque::linhas;
        std::int64_t mesa = 0;
        bool comanda = false;
    };
    struct Ouvinte {
        // Redraws when it shows what changed; whether it did.
        std::function<bool(const Mudanca&)> redesenha;
        // Whether it shows the contents of table (or tab) `mesa` now; may be empty.
        std::function<bool(std::int64_t mesa, bool comanda)> mostra;
    };

    Mudancas();
    // Listens while the handle lives.
    std::shared_ptr<void> escuta(Ouvinte ouvinte);
    // Tells every listener; whether one redrew.
    bool avisa(const Mudanca& m);
    // Whether some screen shows the contents of table (or tab) `mesa`.
    bool mostra(std::int64_t mesa, bool comanda) const;

  private:
    using Lista = std::list<std::shared_ptr<Ouvinte>>;
    std::shared_ptr<Lista> ouvintes_;
};

}  // namespace quorvel
