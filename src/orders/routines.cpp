#include "orders/routines.h"

#include "platform/charset.h"

namespace quorvel {

std::string dataSql(const Date& d) {
    return isoDate(d);
}

std::string decimalSql(Fixed v) {
    return v.toDecimalText();
}

std::string textoQuantidade(std::string_view typed) {
    return trocaCaracter(typed, ".", ",");
}

std::string somenteNumeros(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

std::string textoEntre(std::string_view text, std::string_view start, std::string_view end) {
    std::size_t p = text.find(start);
    if (start.empty() || p == std::string_view::npos) return {};
    std::string_view rest = text.substr(p + start.size());
    std::string_view trimmedEnd = end;
    while (!trimmedEnd.empty() && trimmedEnd.front() == ' ') trimmedEnd.remove_prefix(1);
    while (!trimmedEnd.empty() && trimmedEnd.back() == ' ') trimmedEnd.remove_suffix(1);
    if (trimmedEnd.empty()) return std::string(rest);
    std::size_t q = rest.find(end);
    if (q == std::string_view::npos) return {};
    return std::string(rest.substr(0, q));
}

std::string trocaCaracter(std::string_view text, std::string_view what, std::string_view by) {
    if (what.empty()) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, what.size(), what) == 0) {
            out += by;
            i += what.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string apostrofoParaAspas(std::string_view text) {
    return trocaCaracter(text, "'", "\"");
}

std::string quoted(std::string_view text) {
    return "'" + trocaCaracter(text, "'", "''") + "'";
}

std::string embaralha(std::string_view text, int c) {
    // Stored passwords are single-byte text: each character's WIN1252 byte (its low 8 bits for
    // every character but the 27 that WIN1252 places in 0x80-0x9F) is mapped, and the bytes read
    // back as WIN1252. Taking the byte through the code page both ways keeps the map its own inverse.
    std::string bytes = charset::utf8ToCp1252(text);
    for (char& ch : bytes) ch = static_cast<char>((c - static_cast<unsigned char>(ch)) & 0xFF);
    return charset::cp1252ToUtf8(bytes);
}

std::string desembaralhaOctetos(std::string_view bytes, int c) {
    std::string out(bytes);
    for (char& ch : out) ch = static_cast<char>((c - static_cast<unsigned char>(ch)) & 0xFF);
    return charset::cp1252ToUtf8(out);
}

}  // namespace quorvel
