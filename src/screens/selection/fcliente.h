#pragma once
#include <map>
#include <string>

#include "orders/clientes.h"
#include "platform/db/query.h"
#include "platform/html.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

class Tgeral;

// Customer identification before a free table or a new tab is opened: the back office's
// customers in a page, searched by name, CPF or phone; the pick goes into the session and from
// there into the header opened next.
class Tfcliente : public ui::Form {
  public:
    explicit Tfcliente(ui::Session& session);

    ui::UrlFrame UnimURLFrame1{this, "UnimURLFrame1"};

    void UnimURLFrame1AjaxEvent(const std::string& EventName,
                                const std::map<std::string, std::string>& Params);
    // Reads the customers, all of them or those matching `texto`.
    void pesquisacliente(const std::string& texto);
    // The list's body from what pesquisacliente read.
    Html PreencherTabelaCliente();
    // Reads customer `codigo` into the session; false when there is not exactly one.
    bool pegadadoscliente(const std::string& codigo);

    // At most this many customers go into the page; more ask the waiter to refine the search.
    static constexpr int kMaxClientes = 300;

  protected:
    void onShow() override;

  private:
    Tgeral& geral() const;
    void mostraPagina();

    // What the last search found.
    std::vector<orders::ClienteDaLista> clientes_;
};

}  // namespace quorvel
