#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

class Tgeral;

// The product groups: where the waiter starts adding products to the current table or tab, and
// where leaving sends the new lines to production. The control number, the service number and
// the production ticket routines live here too; the cancellation of a table uses them through an
// instance that is never shown.
class Tfgrupos : public ui::Form {
  public:
    explicit Tfgrupos(ui::Session& session);

    ui::Button UnimButton1{this, "UnimButton1"};
    ui::ListBox grade{this, "grade"};
    ui::Button bsairm{this, "bsairm"};

    // The production ticket while it is built: the header's lines and one ticket's body lines.
    std::vector<std::string> memocabecalho;
    std::vector<std::string> memoitens;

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
    // Issues a service number for table `tmesa` into senhaatendimento and its header.
    void gerasenhaatendimento(std::int64_t tmesa);
    // The stored service number of the table, or of sale `numerovenda` when the table has no
    // header; 0 when there is none.
    std::int64_t pegasenhaatendimento(std::int64_t tmesa, std::int64_t numerovenda);
    // Prints the production tickets of table `mesa` (see the ticket layout in
    // printing/production_ticket.h), marks the printed lines and closes this form.
    void imprimeproducao(std::int64_t mesa, std::int64_t nitem, const std::string& tproduzidos,
                         std::int64_t numsecao, std::int64_t ncontrole, bool cancelamento, bool segundavia,
                         bool entrega, bool comanda);

  protected:
    void onShow() override;   // UnimFormShow
    void onClose() override;  // UnimFormClose

  private:
    struct Falha {
        std::string setor;
        std::string erro;
        bool naFila = false;
    };
    Tgeral& geral() const;
    void enviaProducao(bool comanda);
    // Prints one ticket; a failure is written to the console, queued for another try and
    // remembered in `falhas` for the waiter.
    void imprimeTicket(const std::string& texto, std::string caminho, std::string modelo,
                       const std::string& setor, std::int64_t mesa, bool comanda, std::vector<Falha>& falhas);
    void avisaFalhas(const std::vector<Falha>& falhas, std::int64_t mesa, bool comanda);
    void console(const std::string& texto);

    std::mt19937 sorteio_{std::random_device{}()};  // random service numbers (param105)
};

}  // namespace quorvel
