/*
 * Composes the text of a production ticket as lists of lines, without touching database or
 * printer. separaPorGrupo files the lines of each item under its group, corpoDoTicket frames one
 * such list as a body, and textoDoTicket joins it below the header from cabecalhoProducao. Header
 * and body stay apart until that last step, which lets a caller put one body under two headers.
 * The layout tags in the header are plain text here.
 */
#include "printing/production_ticket.h"

#include "platform/db/marks.h"
#include "platform/format.h"

namespace quorvel::printing {
namespace {
// Notes typed in a memo may hold line breaks: each becomes a line of its own.
void adicionaLinhas(std::vector<std::string>& out, std::string_view texto) {
    std::size_t inicio = 0;
    while (true) {
        std::size_t fim = texto.find_first_of("\r\n", inicio);
        if (fim == std::string_view::npos) {
            out.emplace_back(texto.substr(inicio));
            return;
        }
        out.emplace_back(texto.substr(inicio, fim - inicio));
        // A CR LF pair is one break: a, CR, LF, b gives two lines, while two breaks in a row keep
        // the blank line between them.
        if (texto[fim] == '\r' && fim + 1 < texto.size() && texto[fim + 1] == '\n') ++fim;
        inicio = fim + 1;
    }
}
}  // namespace

std::string linhaDeTracos() {
    return std::string(40, '-');
}

std::vector<std::string> cabecalhoProducao(const PedidoProducao& pedido, const CabecalhoProducao& cab) {
    std::vector<std::string> l;
    l.push_back("</zera>");
    if (cab.senha != 0) {
        l.push_back(" ");
        l.push_back(linhaDeTracos());
        l.push_back("S E N H A:  " + std::to_string(cab.senha));
    }
    l.push_back(linhaDeTracos());
    // The produced title wins over the cancellation one when both apply.
    if (pedido.tproduzidos == db::kSim)
        l.push_back("         PEDIDOS PRODUZIDOS");
    else if (pedido.cancelamento)
        l.push_back("=====  C A N C E L A M E N T O  ========");
    else
        l.push_back("              PRODUCAO");
    l.push_back(linhaDeTracos());
    if (!pedido.tempo.empty()) {
        l.push_back("<n>" + pedido.tempo + "</n>");
        l.push_back(linhaDeTracos());
    }
    l.push_back("<in><n><a>");

    const std::string mesa = std::to_string(pedido.mesa);
    const std::string nome = leftChars(cab.nomeVendedor, 40);
    // The first match wins: a comanda numbered 999 prints as BALCAO, and a delivery with that
    // number still prints as a delivery.
    if (pedido.entrega)
        l.push_back("Nr ENTREGA: " + mesa + "     " + nome);
    else if (pedido.mesa == 999)
        l.push_back("BALCAO: 999     " + nome);
    else if (pedido.comanda)
        l.push_back("COMANDA: " + mesa + "     " + cab.vendedor + " - " + nome);
    else
        l.push_back("MESA: " + mesa + "     " + cab.vendedor + " - " + nome);
    if (cab.mesaAssociada > 0) l.push_back("MESA DA COMANDA: " + std::to_string(cab.mesaAssociada));
    l.push_back("</a></in></n></linha_simples>");

    if (pedido.ncontrole > 0 && !pedido.entrega) l.push_back("PEDIDO: " + std::to_string(pedido.ncontrole));
    l.push_back("Data: " + brDate(cab.agora.date) + " Hora: " + timeText(cab.agora.time));
    l.push_back("");
    l.push_back("CLIENTE: " + leftChars(cab.cliCod + " - " + cab.cliNome, 39));
    l.push_back("End.: " + cab.cliEndereco + " - " + cab.cliBairro);
    l.push_back("      " + cab.cliCidade + "/" + cab.cliUf);
    l.push_back("Tel.: " + cab.cliTelefone1);
    l.push_back("");
    if (pedido.segundavia) {
        l.push_back(linhaDeTracos());
        l.push_back("2ª VIA  *VERIFIQUE SE JÁ FOI PRODUZIDO *");
        l.push_back(linhaDeTracos());
    }
    l.push_back(linhaDeTracos());
    l.push_back("#      Quant  Descricao            ");
    l.push_back(linhaDeTracos());
    return l;
}

std::string linhaDoItem(std::int64_t sequencia, Fixed quantidade, std::string_view descricao) {
    // Only the last two digits are kept: 7 becomes 007 and then 07, while 123 becomes 00123 and
    // then 23.
    std::string seq = rightChars("00" + std::to_string(sequencia), 2);
    std::string qtd = rightChars(formatBr(quantidade, 3), 10);
    // rightChars has cut the text to 10 characters at most, so the difference cannot fall below
    // zero; a quantity of 5 characters gets 5 blanks in front.
    qtd.insert(0, 10 - charCount(qtd), ' ');
    return seq + qtd + "  " + std::string(descricao);
}

TextosPorGrupo separaPorGrupo(const std::vector<ItemProducao>& itens, bool ticketUnico, bool comAtendente) {
    TextosPorGrupo out;
    std::vector<std::string> unico;
    std::int64_t grupoAtual = 0;
    for (const ItemProducao& it : itens) {
        std::vector<std::string> texto;
        if (!ticketUnico) {
            // Compares with the previous item only, so it relies on items sorted by group: groups
            // 5, 5, 8, 5 would put a second Nr. Pedido line into slot 5.
            if (it.grupo != grupoAtual) texto.push_back("Nr. Pedido: " + std::to_string(it.ncontrole));
            grupoAtual = it.grupo;
        }
        texto.push_back(linhaDoItem(it.sequencia, it.quantidade, it.descricao));
        // Notes made only of blanks count as none and add neither lines nor the dotted rule.
        std::string notas = trim(it.textoServico);
        if (!notas.empty()) {
            adicionaLinhas(texto, notas);
            texto.push_back(std::string(40, '.'));
        }
        if (comAtendente)
            texto.push_back("Atendente: " + leftChars(it.vendedor + " - " + it.nomeVendedor, 28));

        std::vector<std::string>* destino = &unico;
        if (!ticketUnico) {
            if (it.grupo >= kPrimeiroSlot && it.grupo <= kUltimoSlot)
                destino = &out.slots[it.grupo];
            else
                destino = &out.foraDaFaixa;
        }
        destino->insert(destino->end(), texto.begin(), texto.end());
    }
    // The single ticket takes slot 1, the key under which imprime files its line numbers. Without
    // items no slot is made, since imprime prints a ticket for each slot it finds.
    if (ticketUnico && !unico.empty()) out.slots[1] = std::move(unico);
    return out;
}

std::vector<std::string> corpoDoTicket(const std::optional<std::string>& setor,
                                       const std::vector<std::string>& texto, bool cancelamento) {
    std::vector<std::string> l;
    // An absent setor drops the heading, while a present but blank one still prints it.
    if (setor) {
        l.push_back("Setor: " + *setor);
        l.push_back(" ");
    }
    l.insert(l.end(), texto.begin(), texto.end());
    for (int i = 0; i < 8; ++i) l.push_back(" ");
    if (cancelamento) l.push_back(".");
    return l;
}

std::string textoDoTicket(const std::vector<std::string>& cabecalho, const std::vector<std::string>& corpo) {
    std::string s;
    for (const auto& l : cabecalho) s += l + "\r\n";
    for (const auto& l : corpo) s += l + "\r\n";
    return s;
}

}  // namespace quorvel::printing
