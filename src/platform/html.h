#pragma once
#include <string>
#include <string_view>

namespace quorvel {

// Markup that goes to the browser as HTML. Keeping it a distinct type makes every place where
// text turns into HTML visible: plain text becomes Html only through html::escape.
struct Html {
    std::string markup;
    Html() = default;
    explicit Html(std::string m) : markup(std::move(m)) {}
    bool operator==(const Html&) const = default;
    Html& operator+=(const Html& o) {
        markup += o.markup;
        return *this;
    }
    friend Html operator+(Html a, const Html& b) { return a += b; }
};

namespace html {
// Escapes &, <, >, " and ' so that any text can stand inside an element or an attribute.
std::string escape(std::string_view text);
inline Html text(std::string_view t) {
    return Html{escape(t)};
}
}  // namespace html

inline Html operator""_html(const char* s, std::size_t n) {
    return Html{std::string(s, n)};
}

}  // namespace quorvel
