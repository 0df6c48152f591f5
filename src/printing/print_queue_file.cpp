#include "printing/print_queue_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace quorvel::printing {
namespace {
// Version 2 added each job's state and what decides it, version 3 the count, the index and the
// checks.
constexpr std::string_view kCabecalhoV1 = "quorvel-fila-impressao 1";
constexpr std::string_view kCabecalhoV2 = "quorvel-fila-impressao 2";
constexpr std::string_view kCabecalho = "quorvel-fila-impressao 3";
constexpr std::size_t kCamposV1 = 15;
constexpr std::size_t kCamposV2 = 21;

class CampoInvalido : public std::runtime_error {
  public:
    CampoInvalido() : std::runtime_error("campo inválido") {}
};

constexpr std::array<std::uint32_t, 256> tabelaCrc() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

// CRC-32 (the one of zip and PNG), as eight hex digits.
std::string crc(std::string_view s) {
    static constexpr auto tabela = tabelaCrc();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s) c = tabela[(c ^ b) & 0xFF] ^ (c >> 8);
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", c ^ 0xFFFFFFFFu);
    return buf;
}

std::string hex(std::string_view s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2 + 1);
    out += '=';  // an empty text stays a field of its own
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

std::string unhex(std::string_view s) {
    if (s.empty() || s[0] != '=' || s.size() % 2 != 1) throw CampoInvalido();
    auto v = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        throw CampoInvalido();
    };
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); i += 2) out += static_cast<char>(v(s[i]) * 16 + v(s[i + 1]));
    return out;
}

template <class T>
T numero(std::string_view s) {
    T v{};
    auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || fim != s.data() + s.size()) throw CampoInvalido();
    return v;
}

bool marca(std::string_view s) {
    if (s == "0") return false;
    if (s == "1") return true;
    throw CampoInvalido();
}

std::vector<std::string_view> campos(std::string_view linha, char sep) {
    std::vector<std::string_view> out;
    for (std::size_t ini = 0;;) {
        auto fim = linha.find(sep, ini);
        out.push_back(linha.substr(ini, fim == std::string_view::npos ? std::string_view::npos : fim - ini));
        if (fim == std::string_view::npos) return out;
        ini = fim + 1;
    }
}

// "=" then "sequencia:valor" pairs separated by commas.
std::string codificaLinhas(const std::vector<std::pair<std::int64_t, std::int64_t>>& linhas) {
    std::string out = "=";
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(linhas[i].first) + ':' + std::to_string(linhas[i].second);
    }
    return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> leLinhas(std::string_view s) {
    if (s.empty() || s[0] != '=') throw CampoInvalido();
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    if (s.size() == 1) return out;
    for (auto par : campos(s.substr(1), ',')) {
        auto dois = campos(par, ':');
        if (dois.size() != 2) throw CampoInvalido();
        out.emplace_back(numero<std::int64_t>(dois[0]), numero<std::int64_t>(dois[1]));
    }
    return out;
}

Testemunha::Tipo tipo(std::string_view s) {
    const int t = numero<int>(s);
    if (t < 0 || t > static_cast<int>(Testemunha::Tipo::cancelamento)) throw CampoInvalido();
    return static_cast<Testemunha::Tipo>(t);
}

// The status column: bit 0 asks the status first, bit 1 asks the printer to confirm the ticket.
int opcoesDeStatus(const PrintJob& j) {
    return (j.verificarStatus ? 1 : 0) | (j.confirmarRecebimento ? 2 : 0);
}

// "text TAB crc": the text when its check holds.
std::optional<std::string_view> conferida(std::string_view linha) {
    const auto tab = linha.rfind('\t');
    if (tab == std::string_view::npos || crc(linha.substr(0, tab)) != linha.substr(tab + 1))
        return std::nullopt;
    return linha.substr(0, tab);
}

// ---- the header's index: label, table, witness kind and lines of each entry ----

std::string itemDoIndice(const PrintJob& j) {
    return hex(j.rotulo) + '/' + hex(j.mesa) + '/' + std::to_string(static_cast<int>(j.testemunha.tipo)) +
           '/' + codificaLinhas(j.testemunha.linhas);
}

std::vector<EntradaPerdida> leIndice(std::string_view s) {
    if (s.empty() || s[0] != '=') throw CampoInvalido();
    std::vector<EntradaPerdida> out;
    if (s.size() == 1) return out;
    for (auto item : campos(s.substr(1), ';')) {
        auto c = campos(item, '/');
        if (c.size() != 4) throw CampoInvalido();
        EntradaPerdida e;
        e.rotulo = unhex(c[0]);
        e.nome = "\"" + e.rotulo + "\"";
        e.mesa = unhex(c[1]);
        e.testemunha.tipo = tipo(c[2]);
        e.testemunha.linhas = leLinhas(c[3]);
        out.push_back(std::move(e));
    }
    return out;
}

bool mesmaEntrada(const EntradaPerdida& i, const PrintJob& j) {
    return i.rotulo == j.rotulo && i.mesa == j.mesa && i.testemunha.tipo == j.testemunha.tipo &&
           i.testemunha.linhas == j.testemunha.linhas;
}

// ---- one entry ----

std::string linhaDaEntrada(const EntradaDaFila& e) {
    const PrintJob& j = e.job;
    const PortAddress& p = j.porta;
    const Testemunha& w = j.testemunha;
    std::ostringstream out;
    out << e.desde << '\t' << e.tentativas << '\t' << (e.podeTerSaido ? 1 : 0) << '\t' << (e.desistiu ? 1 : 0)
        << '\t' << hex(j.rotulo) << '\t' << hex(e.ultimoErro) << '\t' << hex(p.texto) << '\t'
        << (p.tcp ? 1 : 0) << '\t' << hex(p.path) << '\t' << hex(p.host) << '\t' << p.port << '\t'
        << opcoesDeStatus(j) << '\t' << hex(j.bytes) << '\t' << hex(j.bytesSegundaVia) << '\t' << hex(j.mesa)
        << '\t' << e.estado << '\t' << static_cast<int>(w.tipo) << '\t' << hex(w.host) << '\t' << hex(w.path)
        << '\t' << w.mesa << '\t' << codificaLinhas(w.linhas);
    return out.str();
}

// Reads the fields of an entry of any version (15 fields: version 1, 21: version 2 and 3).
EntradaDaFila leEntrada(std::string_view linha) {
    auto c = campos(linha, '\t');
    if (c.size() != kCamposV1 && c.size() != kCamposV2) throw CampoInvalido();
    EntradaDaFila e;
    e.desde = numero<std::int64_t>(c[0]);
    e.tentativas = numero<int>(c[1]);
    e.podeTerSaido = marca(c[2]);
    e.desistiu = marca(c[3]);
    e.job.rotulo = unhex(c[4]);
    e.ultimoErro = unhex(c[5]);
    e.job.porta.texto = unhex(c[6]);
    e.job.porta.tcp = marca(c[7]);
    e.job.porta.path = unhex(c[8]);
    e.job.porta.host = unhex(c[9]);
    e.job.porta.port = numero<int>(c[10]);
    const int status = numero<int>(c[11]);
    if (status < 0 || status > 3) throw CampoInvalido();
    e.job.verificarStatus = (status & 1) != 0;
    e.job.confirmarRecebimento = (status & 2) != 0;
    e.job.bytes = unhex(c[12]);
    e.job.bytesSegundaVia = unhex(c[13]);
    e.job.mesa = unhex(c[14]);
    if (c.size() == kCamposV2) {
        if (c[15].size() != 1 || std::string_view("pcu").find(c[15][0]) == std::string_view::npos)
            throw CampoInvalido();
        e.estado = c[15][0];
        e.job.testemunha.tipo = tipo(c[16]);
        e.job.testemunha.host = unhex(c[17]);
        e.job.testemunha.path = unhex(c[18]);
        e.job.testemunha.mesa = numero<std::int64_t>(c[19]);
        e.job.testemunha.linhas = leLinhas(c[20]);
    }
    return e;
}

// What a line that could not be read still tells: its label, table and witness, as far as they
// are there and well formed.
EntradaPerdida perdidaDaLinha(std::string_view linha, std::size_t numeroDaLinha) {
    EntradaPerdida p;
    p.nome = "line " + std::to_string(numeroDaLinha);
    auto c = campos(linha, '\t');
    try {
        if (c.size() > 4) p.rotulo = unhex(c[4]);
        if (!p.rotulo.empty()) p.nome = "\"" + p.rotulo + "\" (" + p.nome + ")";
        if (c.size() >= kCamposV2) {
            p.mesa = unhex(c[14]);
            p.testemunha.tipo = tipo(c[16]);
            p.testemunha.linhas = leLinhas(c[20]);
        }
    } catch (const std::exception&) {
        p.mesa.clear();
        p.testemunha = {};
    }
    return p;
}

// The lines of a text; `inteira` false when the last one has no line end (it was cut).
std::vector<std::string_view> linhasDoTexto(std::string_view texto, bool& inteira) {
    std::vector<std::string_view> out;
    inteira = true;
    for (std::size_t ini = 0; ini < texto.size();) {
        auto fim = texto.find('\n', ini);
        if (fim == std::string_view::npos) {
            out.push_back(texto.substr(ini));
            inteira = false;
            break;
        }
        out.push_back(texto.substr(ini, fim - ini));
        ini = fim + 1;
    }
    return out;
}
}  // namespace

std::string textoDaFila(const std::vector<EntradaDaFila>& entradas) {
    std::string indice = "=";
    for (std::size_t i = 0; i < entradas.size(); ++i)
        indice += (i ? ";" : "") + itemDoIndice(entradas[i].job);
    std::string cabecalho = std::string(kCabecalho) + '\t' + std::to_string(entradas.size()) + '\t' + indice;
    std::string out = cabecalho + '\t' + crc(cabecalho) + '\n';
    for (const auto& e : entradas) {
        const std::string linha = linhaDaEntrada(e);
        out += linha + '\t' + crc(linha) + '\n';
    }
    return out;
}

namespace {
// What the first line says: the version, and for version 3 (when its check holds) how many entries
// were written and which.
struct Cabecalho {
    int versao = 0;  // 0: not understood
    bool conferido = false;
    std::vector<EntradaPerdida> indice;
};

Cabecalho leCabecalho(std::string_view linha, std::string& dano) {
    Cabecalho c;
    if (linha == kCabecalhoV1) {
        c.versao = 1;
    } else if (linha == kCabecalhoV2) {
        c.versao = 2;
    } else if (linha.starts_with(std::string(kCabecalho) + '\t')) {
        c.versao = 3;
        try {
            const auto corpo = conferida(linha);
            if (!corpo) throw CampoInvalido();
            auto f = campos(*corpo, '\t');
            if (f.size() != 3) throw CampoInvalido();
            c.indice = leIndice(f[2]);
            if (c.indice.size() != numero<std::size_t>(f[1])) throw CampoInvalido();
            c.conferido = true;
        } catch (const std::exception&) {
            c.indice.clear();
            dano = "its first line (the count of its entries) is damaged";
        }
    } else {
        dano = "its first line was not understood";
    }
    return c;
}

// The index without the entries that were read: what was written and is not there.
std::vector<EntradaPerdida> naoLidas(std::vector<EntradaPerdida> indice,
                                     const std::vector<EntradaDaFila>& lidas) {
    for (const auto& e : lidas) {
        auto it = std::find_if(indice.begin(), indice.end(),
                               [&](const EntradaPerdida& i) { return mesmaEntrada(i, e.job); });
        if (it != indice.end()) indice.erase(it);
    }
    return indice;
}
}  // namespace

LeituraDaFila leTextoDaFila(std::string_view texto) {
    LeituraDaFila r;
    if (texto.empty()) {
        // Every file the queue writes holds at least its header.
        r.dano = "the file is empty";
        return r;
    }
    bool inteira = true;
    const auto linhas = linhasDoTexto(texto, inteira);
    const Cabecalho cab = leCabecalho(linhas[0], r.dano);

    std::vector<EntradaPerdida> ilegiveis;
    std::size_t presentes = 0;  // lines that are entries, read or not
    for (std::size_t i = cab.versao == 0 ? 0 : 1; i < linhas.size(); ++i) {
        std::string_view linha = linhas[i];
        if (linha.empty()) continue;
        try {
            if (i + 1 == linhas.size() && !inteira) throw CampoInvalido();  // cut in the middle
            // Lines of version 3 carry their check; a file whose header is lost may still be one.
            if (cab.versao == 3 || (cab.versao == 0 && conferida(linha))) {
                auto corpo = conferida(linha);
                if (!corpo) throw CampoInvalido();
                linha = *corpo;
            }
            r.entradas.push_back(leEntrada(linha));
            ++presentes;
        } catch (const std::exception&) {
            // A damaged header is not an entry (it may be an entry whose header was lost, too).
            if (i == 0) continue;
            ++presentes;
            ilegiveis.push_back(perdidaDaLinha(linhas[i], i + 1));
        }
    }
    if (!ilegiveis.empty() && r.dano.empty())
        r.dano = std::to_string(ilegiveis.size()) + " of its entries could not be read";
    if (cab.conferido && cab.indice.size() != presentes && r.dano.empty())
        r.dano = std::to_string(cab.indice.size()) + " entries were written and " +
                 std::to_string(presentes) + " are there";
    // The header names every entry written, the damaged lines only themselves.
    r.perdidas = cab.conferido ? naoLidas(cab.indice, r.entradas) : std::move(ilegiveis);
    if (!r.perdidas.empty() && r.dano.empty()) r.dano = "entries were lost";
    return r;
}

}  // namespace quorvel::printing
