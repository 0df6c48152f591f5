#include "printing/comandos.h"

#include <array>
#include <cctype>

#include "platform/charset.h"

namespace quorvel::printing {
namespace {

enum class Familia { texto, epson, bematech, daruma };

Familia familia(Modelo m) {
    switch (m) {
        case Modelo::ppTexto:
            return Familia::texto;
        case Modelo::ppEscBematech:
            return Familia::bematech;
        case Modelo::ppEscDaruma:
            return Familia::daruma;
        default:
            return Familia::epson;  // Epson, P2, Star, Vox, Diebold, ZJiang, GPrinter, CustomPos
    }
}

using namespace std::string_literals;

// Epson: ESC @ initialise, ESC t 2 code page PC850, ESC 2 default line spacing.
const std::string kEpsonInicio = "\x1b@\x1bt\x02\x1b\x32"s;
// Reset of font and alignment without ESC @, which would also drop a line being composed:
// print mode, character size, reverse and left alignment, then code page and line spacing.
const std::string kEpsonZera = "\x1b!\x00\x1d!\x00\x1d\x42\x00\x1b\x61\x00\x1bt\x02\x1b\x32"s;
// Daruma's native mode: DC4 expanded off, DC3 bold off, DC2 condensed off.
const std::string kDarumaZera = "\x14\x13\x12"s;

enum class Tag { zera, inLiga, inDesliga, nLiga, nDesliga, aLiga, aDesliga, linha };
struct TagTexto {
    std::string_view texto;
    Tag tag;
};
constexpr std::array<TagTexto, 8> kTags = {{
    {"</zera>", Tag::zera},
    {"<in>", Tag::inLiga},
    {"</in>", Tag::inDesliga},
    {"<n>", Tag::nLiga},
    {"</n>", Tag::nDesliga},
    {"<a>", Tag::aLiga},
    {"</a>", Tag::aDesliga},
    {"</linha_simples>", Tag::linha},
}};

bool tagEm(std::string_view texto, std::size_t i, std::string_view tag) {
    if (texto.size() - i < tag.size()) return false;
    for (std::size_t k = 0; k < tag.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(texto[i + k])) != tag[k]) return false;
    return true;
}

class Decodificador {
  public:
    Decodificador(Modelo m, const OpcoesDeTexto& o) : familia_(familia(m)), opcoes_(o) {}

    std::string decodifica(std::string_view texto) {
        std::size_t inicio = 0;
        for (std::size_t i = 0; i < texto.size(); ++i) {
            if (texto[i] != '<' || !opcoes_.decodificarTags) continue;
            for (const auto& t : kTags) {
                if (!tagEm(texto, i, t.texto)) continue;
                textoCru(texto.substr(inicio, i - inicio));
                aplica(t.tag);
                i += t.texto.size() - 1;
                inicio = i + 1;
                break;
            }
        }
        textoCru(texto.substr(inicio));
        if (regraAberta_) out_ += "\r\n";
        return std::move(out_);
    }

  private:
    void textoCru(std::string_view t) {
        if (t.empty()) return;
        if (regraAberta_ && t.front() != '\r' && t.front() != '\n') out_ += "\r\n";
        regraAberta_ = false;
        out_ += opcoes_.codificarPagina ? charset::utf8ToCp850(t) : std::string(t);
        if (auto ultimo = t.find_last_not_of('\r'); ultimo != std::string_view::npos)
            colunaZero_ = t[ultimo] == '\n';
    }

    void comando(const std::string& bytes) { out_ += bytes; }

    void aplica(Tag tag) {
        switch (tag) {
            case Tag::zera:
                negrito_ = alto_ = false;
                if (familia_ == Familia::epson) comando(kEpsonZera);
                if (familia_ == Familia::bematech) modoBematech();
                if (familia_ == Familia::daruma) comando(kDarumaZera);
                break;
            case Tag::inLiga:
            case Tag::inDesliga:
                // Reverse printing is an Epson command; the native modes of Bematech and
                // Daruma have none we rely on, so the text prints plain there.
                if (familia_ == Familia::epson)
                    comando(tag == Tag::inLiga ? "\x1d\x42\x01"s : "\x1d\x42\x00"s);
                break;
            case Tag::nLiga:
            case Tag::nDesliga:
                negrito_ = tag == Tag::nLiga;
                if (familia_ == Familia::epson) comando(negrito_ ? "\x1b\x45\x01"s : "\x1b\x45\x00"s);
                if (familia_ == Familia::bematech) modoBematech();
                if (familia_ == Familia::daruma) comando(negrito_ ? "\x11"s : "\x13"s);
                break;
            case Tag::aLiga:
            case Tag::aDesliga:
                alto_ = tag == Tag::aLiga;
                if (familia_ == Familia::epson) comando(alto_ ? "\x1d!\x01"s : "\x1d!\x00"s);
                if (familia_ == Familia::bematech) modoBematech();
                // Daruma's native mode: expanded print is its large type.
                if (familia_ == Familia::daruma) comando(alto_ ? "\x0e"s : "\x14"s);
                break;
            case Tag::linha:
                regra();
                break;
        }
    }

    // Bematech sets bold and double height together with ESC ! n.
    void modoBematech() {
        char n = static_cast<char>((negrito_ ? 0x08 : 0) | (alto_ ? 0x10 : 0));
        comando("\x1b!"s + n);
    }

    // Dashes read as a rule on every printer and in every code page, and match the dashed
    // lines the tickets draw themselves.
    void regra() {
        if (!colunaZero_) out_ += "\r\n";
        out_ += std::string(static_cast<std::size_t>(opcoes_.colunas > 0 ? opcoes_.colunas : 48), '-');
        regraAberta_ = true;
        colunaZero_ = false;
    }

    Familia familia_;
    OpcoesDeTexto opcoes_;
    std::string out_;
    bool negrito_ = false;
    bool alto_ = false;
    bool colunaZero_ = true;    // nothing printable since the last line feed
    bool regraAberta_ = false;  // a rule was drawn and its line not yet ended
};

}  // namespace

std::string inicioDaImpressao(Modelo m) {
    switch (familia(m)) {
        case Familia::epson:
            return kEpsonInicio;
        // Bematech: plain print mode; its code page is the printer's own setting.
        case Familia::bematech:
            return "\x1b!\x00"s;
        case Familia::daruma:
            return kDarumaZera;
        case Familia::texto:
            return {};
    }
    return {};
}

std::string decodificaTexto(std::string_view texto, Modelo m, const OpcoesDeTexto& opcoes) {
    return Decodificador(m, opcoes).decodifica(texto);
}

bool respondeStatus(Modelo m) {
    auto f = familia(m);
    return f == Familia::epson || f == Familia::texto;
}

bool sempreRespondeStatus(Modelo m) {
    return familia(m) == Familia::epson;
}

}  // namespace quorvel::printing
