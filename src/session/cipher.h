#pragma once
#include <string>
#include <string_view>

namespace quorvel {

// The text cipher with which the back-office system stores passwords in their cipher form.
// Texts are UTF-8; the cipher works on each character's code, keeping codes above 255 in their
// high byte. The component remembers the last text converted in Text, CriptoBin and CriptoHex.
class TCriptografa {
  public:
    explicit TCriptografa(std::string key = {}) : key_(std::move(key)) {}

    const std::string& Key() const { return key_; }
    void setKey(std::string key);

    std::string TextToCriptoBin(std::string_view AText) const;
    std::string CriptoBinToText(std::string_view AText) const;
    std::string TextToCriptoHex(std::string_view AText) const;
    std::string CriptoHexToText(std::string_view AText) const;

    const std::string& Text() const { return text_; }
    const std::string& CriptoBin() const { return bin_; }
    const std::string& CriptoHex() const { return hex_; }
    void setText(std::string_view t);
    void setCriptoBin(std::string_view b);
    void setCriptoHex(std::string_view h);

  private:
    std::u32string xorWithKey(std::u32string s) const;
    std::string key_;
    std::string text_, bin_, hex_;
};

}  // namespace quorvel
