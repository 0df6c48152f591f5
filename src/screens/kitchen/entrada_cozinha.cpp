/*
 * Recognises the kitchen display's page, turns its query into stations and lets the session in by
 * shift credential or by password. The page is parsed once, before any sign-in, into either a list
 * of stations or a refusal text. Both ways in then pass that result through `entraNaCozinha`,
 * which checks the stations against the printer paths read from the database before showing the
 * display. A new credential is issued only after a password sign-in that ended with the display
 * open.
 */
#include "screens/kitchen/entrada_cozinha.h"

#include "orders/cozinha.h"
#include "orders/params.h"
#include "platform/format.h"
#include "platform/html.h"
#include "platform/log.h"
#include "screens/kitchen/fcozinha.h"
#include "screens/signin/facesso.h"
#include "session/entrada.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {

int hexa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value of a URL's query: "+" is a blank, "%XX" a byte; a broken escape stays as it is.
std::string decodifica(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexa(s[i + 1]) >= 0 && hexa(s[i + 2]) >= 0) {
            // "%2C" gives 2 * 16 + 12 = 44, a comma. The test above needs two characters after the
            // "%", so a "%4" at the end of the text is copied as it is.
            out += static_cast<char>(hexa(s[i + 1]) * 16 + hexa(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    // Escapes can spell any byte sequence, so the text is made valid UTF-8 only after all of them
    // are joined; a single letter may span two escapes.
    return sanitizeUtf8(out);
}

// Keeps empty pieces: "a,,b" gives three, "a," gives "a" and an empty one, and an empty text gives
// one empty piece. Callers drop what they do not want.
std::vector<std::string> separa(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t inicio = 0;
    while (inicio <= s.size()) {
        const std::size_t fim = s.find(sep, inicio);
        out.emplace_back(
            s.substr(inicio, fim == std::string_view::npos ? std::string_view::npos : fim - inicio));
        if (fim == std::string_view::npos) break;
        inicio = fim + 1;
    }
    return out;
}

// Checks the stations against the database and shows the display; false (and the message) when
// one is refused.
bool entraNaCozinha(Tgeral& g, const std::variant<std::vector<EstacaoCozinha>, std::string>& escolha) {
    ui::Session& s = g.session();
    if (const auto* recusa = std::get_if<std::string>(&escolha)) {
        s.showMessage(Html{"<center>" + html::escape(*recusa) + "</center>"});
        return false;
    }
    const auto& estacoes = std::get<std::vector<EstacaoCozinha>>(escolha);
    // The same route serves the check here and the display afterwards, so the stations are judged
    // by the rules that will later pick their lines.
    orders::RotaProducao rota;
    rota.ticketUnico = g.clientparam2.mesaac13_1;
    rota.caminhoProducao = g.clientparam2.caminhoimpressaomesaproducao;
    std::vector<std::string> conhecidos;
    try {
        conhecidos = orders::caminhosConhecidos(g.conexaousuarios, rota);
    } catch (const std::exception& e) {
        s.errorReport("Erro ao carregar as impressoras dos grupos", e);
        return false;
    }
    if (auto recusa = orders::estacoesRecusadas(estacoes, conhecidos)) {
        log::warn(s.id(), "kitchen display refused: " + *recusa);
        s.showMessage(Html{"<center>" + html::escape(*recusa) + "</center>"});
        return false;
    }
    std::string nomes;
    for (const auto& e : estacoes) nomes += (nomes.empty() ? "" : ", ") + e.nome;
    log::info(s.id(), "kitchen display of " + nomes + " opened by " + g.gusuario + " from " + s.address());
    s.form<Tfcozinha>().mostra(estacoes, std::move(rota));
    return true;
}

}  // namespace

bool paginaDaCozinha(std::string_view pagina) {
    // Without a "?" `find` gives npos and the whole page is the path. The comparison is exact, so
    // "/cozinha/bar" is not the display's page.
    const std::string_view caminho = pagina.substr(0, pagina.find('?'));
    return caminho == "/cozinha" || caminho == "/cozinha/";
}

std::variant<std::vector<EstacaoCozinha>, std::string> estacoesDaPagina(std::string_view pagina,
                                                                        const ConfiguracaoCozinha& config) {
    std::vector<std::string> nomes;
    if (const auto q = pagina.find('?'); q != std::string_view::npos)
        for (const std::string& par : separa(pagina.substr(q + 1), '&')) {
            const auto eq = par.find('=');
            const std::string chave = par.substr(0, eq);
            if (eq == std::string::npos || (chave != "estacao" && chave != "estacoes")) continue;
            // The value is decoded before it is split, so an escaped comma separates names just as
            // a plain one does. Repeated parameters add to the same list.
            for (const std::string& nome : separa(decodifica(par.substr(eq + 1)), ','))
                if (!trim(nome).empty()) nomes.push_back(trim(nome));
        }
    // Blank names were dropped above, so "?estacao=" also means every station.
    if (nomes.empty()) return config.estacoes;
    std::vector<EstacaoCozinha> out;
    std::string desconhecidas;
    for (const std::string& nome : nomes) {
        // Names match without regard to case, and the configured spelling is what goes on.
        // "bar,BAR" therefore yields one Bar, in the order the page asked.
        auto it = std::find_if(config.estacoes.begin(), config.estacoes.end(),
                               [&](const EstacaoCozinha& e) { return upper(e.nome) == upper(nome); });
        if (it == config.estacoes.end())
            desconhecidas += (desconhecidas.empty() ? "" : ", ") + nome;
        else if (std::none_of(out.begin(), out.end(),
                              [&](const EstacaoCozinha& e) { return e.nome == it->nome; }))
            out.push_back(*it);
    }
    // A single unknown name refuses the whole page, even when the others are known.
    if (desconhecidas.empty()) return out;
    std::string conhecidas;
    for (const auto& e : config.estacoes) conhecidas += (conhecidas.empty() ? "" : ", ") + e.nome;
    return "Estação desconhecida: " + desconhecidas + ". Estações desta instalação: " + conhecidas + ".";
}

void abreCozinha(ui::Session& s) {
    Tgeral& g = Tgeral::of(s);
    const auto escolha = estacoesDaPagina(s.entry(), g.cozinhas()->configuracao());
    // The credential is tried first; without it the stations are not checked yet. If it holds but
    // the stations are refused, the sign-in page still follows.
    if (entrada::retomaTurnoCozinha(g) && entraNaCozinha(g, escolha)) return;
    auto& acesso = s.form<Tfacesso>();
    // The display needs no waiter: the operator's password opens it.
    acesso.senhaBasta = [&g, escolha](const std::string&) {
        if (entraNaCozinha(g, escolha)) entrada::emiteTurnoCozinha(g);
    };
    acesso.show();
}

}  // namespace quorvel
