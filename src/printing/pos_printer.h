#pragma once
#include <string>

#include "printing/modelo.h"
#include "printing/port.h"
#include "printing/print_queue.h"

namespace quorvel::printing {

// The receipt printer of a form: a port text, a model and prints with formatting tags.
//
// The port is opened for each print and released afterwards (port control), so the next
// print may go to another port; before sending, the printer's status is read where the port
// can answer (status check). Texts are UTF-8 and reach the printer in code page 850.
//
//     PosPrinter p(ports);
//     p.setPorta(caminho);
//     p.Ativar();
//     p.setModelo(Modelo::ppTexto);
//     p.setModelo(modeloDoTexto(modelo));
//     p.Imprimir(texto, false, true, true, 1);
//
// A print that failed can be queued for a later try with trabalho(), which holds the port and
// exactly the bytes this printer would send.
class PosPrinter {
  public:
    static constexpr bool ControlePorta = true;
    static constexpr bool VerificarImpressora = true;
    static constexpr int LinhasEntreCupons = 0;

    explicit PosPrinter(PrinterPorts ports) : ports_(std::move(ports)) {}

    void setPorta(std::string porta);
    const std::string& Porta() const { return porta_; }

    // Setting the model of an active printer deactivates it; the next print opens it again.
    void setModelo(Modelo m);
    Modelo modelo() const { return modelo_; }

    // Width in columns of the normal font.
    void setColunas(int colunas) { colunas_ = colunas; }
    int colunas() const { return colunas_; }

    // Names the session in log lines.
    void setSessao(std::string id) { sessao_ = std::move(id); }

    // Opens the port to see that it leads somewhere, then releases it. Throws PrinterError.
    void Ativar();
    void Desativar() { ativo_ = false; }
    bool Ativo() const { return ativo_; }

    // Prints AString: PulaLinha ends it with one more line feed, DecodificarTags turns the tags
    // into the model's commands, CodificarPagina converts the text to code page 850, Copias
    // repeats it (at least once). Throws PrinterError and sends nothing when the status check
    // finds the printer not ready.
    void Imprimir(const std::string& AString, bool PulaLinha = false, bool DecodificarTags = true,
                  bool CodificarPagina = true, int Copias = 1);

    // The exact bytes Imprimir sends, without sending them.
    std::string renderizar(const std::string& AString, bool PulaLinha = false, bool DecodificarTags = true,
                           bool CodificarPagina = true, int Copias = 1) const;

    // The job of printing AString as the forms do (no extra line feed, tags decoded, code page
    // 850, one copy) followed by `depois` (a paper cut), for the retry queue. Throws PrinterError
    // when the port text cannot be resolved.
    PrintJob trabalho(const std::string& AString, const std::string& depois, std::string rotulo) const;

  private:
    PrinterPorts ports_;
    std::string porta_;
    Modelo modelo_ = Modelo::ppEscDaruma;
    int colunas_ = 48;
    bool ativo_ = false;
    std::string sessao_;
};

}  // namespace quorvel::printing
