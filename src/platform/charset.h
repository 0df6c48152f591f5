#pragma once
#include <string>
#include <string_view>

namespace quorvel::charset {

// Single-byte code pages the system meets: WIN1252 in back-office databases whose columns
// carry no character set, and CP850 on receipt printers. Characters a code page lacks become '?'.
std::string utf8ToCp1252(std::string_view utf8);
std::string cp1252ToUtf8(std::string_view bytes);
std::string utf8ToCp850(std::string_view utf8);
std::string cp850ToUtf8(std::string_view bytes);

// Decodes one UTF-8 code point at s[i], advancing i; invalid bytes give U+FFFD.
char32_t nextCodePoint(std::string_view s, std::size_t& i);
void appendUtf8(std::string& out, char32_t cp);

}  // namespace quorvel::charset
