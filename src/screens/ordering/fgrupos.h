#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "printing/production_print.h"

namespace quorvel {

class Tgeral;

// The product groups: where the waiter starts adding products to the current table or tab, and
// where leaving sends the new lines to production. The control and service numbers
// (session/numeros.h) and the production tickets (printing/production_print.h) are reached
// through this form's routines; the cancellation of a table uses them through an instance that
// is never shown.
class Tfgrupos : public ui::Form {
  public:
    explicit Tfgrupos(ui::Session& session);

    ui::Button UnimButton1{this, "UnimButton1"};
    ui::ListBox grade{this, "grade"};
    ui::Button bsairm{this, "bsairm"};

    // Control number of the current send (decimal digits); emptied when the screen closes.
    std::string generator;
    // Lines of the table without a control number, as counted on leaving.
    std::string itemproducao;
    // Service number of the ticket being built, and its ticket line.
    int senhaatendimento = 0;
    std::string linhasenhaatendimento;

    void BuscaGrupos();
    void gradeClick();
    void UnimButton1Click();
    void bsairmClick();
    // Counts the unsent lines and sends them (asking first unless mesaac29 says not to). False
    // when no control number could be taken: the screen then stays open.
    bool pesquisaItem();
    // The question and, on yes, the send. False as above.
    bool pergunta();

    // Takes the next control number into `generator` and stamps it on the unsent lines.
    void aleteraGenerator();
    // The last aleteraGenerator found the table gone; the waiter was told.
    bool mesaMudou() const { return mesaMudou_; }
    // Issues a service number for table `tmesa` into senhaatendimento and its header.
    void gerasenhaatendimento(std::int64_t tmesa);
    // The stored service number of the table, or of sale `numerovenda` when the table has no
    // header; 0 when there is none.
    std::int64_t pegasenhaatendimento(std::int64_t tmesa, std::int64_t numerovenda);
    // Prints the production tickets of table `mesa` (see printing/production_print.h), marks the
    // printed lines, tells the waiter about tickets that did not print and closes this form when
    // it built a ticket. Database errors are thrown.
    printing::ResultadoProducao imprimeproducao(std::int64_t mesa, std::int64_t nitem,
                                                const std::string& tproduzidos, std::int64_t numsecao,
                                                std::int64_t ncontrole, bool cancelamento, bool segundavia,
                                                bool entrega, bool comanda);

  protected:
    void onShow() override;   // UnimFormShow
    void onClose() override;  // UnimFormClose

  private:
    Tgeral& geral() const;
    // Stamps the unsent lines and sends them with the earlier ones still not printed. False when
    // nothing could be stamped or a ticket could not be built: the screen then stays open.
    bool enviaProducao(bool comanda);
    // Sends every control number of the table whose lines are stamped and not printed.
    bool enviaPendentes(bool comanda);
    // The passing notice of a send: each sector and its number of lines.
    void avisaEnvio(const std::vector<printing::ResultadoProducao>& resultados);
    void avisaFalhas(const std::vector<printing::FalhaProducao>& falhas, std::int64_t mesa, bool comanda);
    void console(const std::string& texto);

    // The last aleteraGenerator found the table gone (cancelled, joined or renumbered).
    bool mesaMudou_ = false;
    std::mt19937 sorteio_{std::random_device{}()};  // random service numbers (param105)
};

}  // namespace quorvel
