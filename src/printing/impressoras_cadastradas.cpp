/*
 * Merges the printer paths stored for groups and operators into one entry per path, with helpers
 * to filter, label and resolve them. Group rows must be read before operator rows, because groups
 * with a blank path are collected first and then credited to the operators' production printers.
 * The usage texts written while collecting are read again by the filter, so their wording matters.
 */
#include "printing/impressoras_cadastradas.h"

#include <algorithm>
#include <map>

#include "platform/db/connection.h"
#include "platform/format.h"
#include "printing/printer_error.h"

namespace quorvel::printing {

namespace {
void junta(std::vector<std::string>& lista, const std::string& item) {
    if (std::find(lista.begin(), lista.end(), item) == lista.end()) lista.push_back(item);
}
}  // namespace

std::vector<ImpressoraCadastrada> impressorasCadastradas(db::Connection& conn) {
    std::map<std::string, ImpressoraCadastrada> porChave;  // upper-case path, as the map compares them
    auto add = [&](const std::string& bruto, const std::string& setor, const std::string& uso,
                   const std::string& modelo) -> ImpressoraCadastrada* {
        std::string caminho = trim(bruto);
        if (caminho.empty()) return nullptr;
        // "Com1" and " COM1 " share one entry, which keeps the spelling met first.
        auto& p = porChave[upper(caminho)];
        if (p.caminho.empty()) p.caminho = caminho;
        if (!setor.empty()) junta(p.setores, setor);
        p.usos.push_back(uso);
        // The first non-blank model wins, so a group's model takes precedence over an operator's
        // for the same path.
        if (p.modelo.empty()) p.modelo = trim(modelo);
        return &p;
    };
    std::vector<std::string> semImpressora;  // groups whose tickets go to the production printer
    for (const auto& row :
         conn.select("select nome_grupo, caminhoimpressaomesa, modeloimpressora from grupos order by grupo")
             .rows) {
        const std::string grupo = trim(row[0].asString());
        if (!add(row[1].asString(), grupo, "group " + grupo, row[2].asString())) junta(semImpressora, grupo);
    }
    for (const auto& row : conn.select("select usuario, caminhoimpressaomesa, caminhoimpressaomesaproducao, "
                                       "modeloimpressoramesaproducao from param2 order by codigo")
                               .rows) {
        const std::string op = trim(row[0].asString());
        add(row[1].asString(), "conta", "partial bill of operator " + op, "");
        // A blank production path gives null, and this operator's row then adds no sectors for the
        // groups without a printer.
        if (auto* p = add(row[2].asString(), "", "production printer of operator " + op, row[3].asString())) {
            for (const auto& g : semImpressora) junta(p->setores, g);
            if (semImpressora.empty()) junta(p->setores, "produção");
        }
    }
    std::vector<ImpressoraCadastrada> out;
    for (auto& [k, v] : porChave) out.push_back(std::move(v));
    return out;
}

std::vector<ImpressoraCadastrada> queImprimem(std::vector<ImpressoraCadastrada> impressoras,
                                              const std::set<std::string>& soTela) {
    std::erase_if(impressoras, [&](const ImpressoraCadastrada& p) {
        // The prefix must match the usage text built in impressorasCadastradas; if only one of
        // them changed, a path shown on a display would be dropped along with its partial bills.
        return soTela.count(upper(p.caminho)) > 0 &&
               std::none_of(p.usos.begin(), p.usos.end(),
                            [](const std::string& u) { return u.rfind("partial bill ", 0) == 0; });
    });
    return impressoras;
}

std::string nomeDosSetores(const std::vector<std::string>& setores) {
    std::string s;
    for (const auto& i : setores) s += (s.empty() ? "" : ", ") + i;
    return s;
}

Destino destinoDe(const PrinterPorts& portas, const std::string& caminho) {
    Destino d;
    try {
        d.endereco = portas.resolve(caminho);
    } catch (const PrinterError& e) {
        // Only PrinterError becomes text, and endereco then stays default-constructed, so erro has
        // to be checked before using it.
        d.erro = e.what();
    }
    return d;
}

}  // namespace quorvel::printing
