#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "printing/production_print.h"

namespace quorvel {

class Tgeral;

// The product groups: where the waiter starts adding products to the current table or tab, and
// where leaving sends the new lines to production (orders/producao.h).
class Tfgrupos : public ui::Form {
  public:
    explicit Tfgrupos(ui::Session& session);

    ui::Button UnimButton1{this, "UnimButton1"};
    ui::ListBox grade{this, "grade"};
    ui::Button bsairm{this, "bsairm"};

    void BuscaGrupos();
    void gradeClick();
    void UnimButton1Click();
    void bsairmClick();
    // Counts the unsent lines and sends them (asking first unless mesaac29 says not to). False
    // when no control number could be taken: the screen then stays open.
    bool pesquisaItem();
    // The question and, on yes, the send. False as above.
    bool pergunta();

  protected:
    void onShow() override;
    void onClose() override;

  private:
    Tgeral& geral() const;
    // Sends the table's waiting lines to production (the new ones too when `novas`) and tells
    // the waiter how it went. False when nothing could be sent: the screen then stays open.
    bool enviaProducao(bool comanda, bool novas);
    // The passing notice of a send: each sector and its number of lines.
    void avisaEnvio(const printing::ResultadoProducao& resultado);
    void console(const std::string& texto);
};

}  // namespace quorvel
