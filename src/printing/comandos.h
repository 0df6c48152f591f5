#pragma once
#include <string>
#include <string_view>

#include "printing/modelo.h"

namespace quorvel::printing {

// The text of one print turned into printer bytes for a model.
struct OpcoesDeTexto {
    bool decodificarTags = true;  // formatting tags become printer commands (removed for ppTexto)
    bool codificarPagina = true;  // UTF-8 text becomes code page 850; otherwise sent as it is
    int colunas = 48;             // width of a "</linha_simples>" rule
};

// Sent at the start of every print: initialise, code page 850, default line spacing, where the
// model has such commands.
std::string inicioDaImpressao(Modelo m);

// Text with the tags "</zera>", "<in>", "</in>", "<n>", "</n>", "<a>", "</a>" and
// "</linha_simples>" (in any letter case) turned into the model's commands. Other text in angle
// brackets is printed as it stands. A rule always takes a line of its own.
std::string decodificaTexto(std::string_view texto, Modelo m, const OpcoesDeTexto& opcoes);

// Whether the model answers the ESC/POS real-time status query (DLE EOT).
bool respondeStatus(Modelo m);
// Whether the model always answers it (the ESC/POS family): silence after a ticket then means the
// printer never read it. A generic text printer may simply not speak the query.
bool sempreRespondeStatus(Modelo m);

}  // namespace quorvel::printing
