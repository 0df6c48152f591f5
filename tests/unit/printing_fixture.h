/*
 * Gives printing tests a scratch folder that lives as long as its TempDir object, and helpers to
 * compare raw printer bytes. A test typically maps a printer path to a file in the folder through
 * portsFor, prints, then compares readFile with hexBytes. The TempDir must outlive the files used.
 */
#pragma once
// Shared by the printing tests: a scratch folder and byte helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "printing/port.h"

namespace quorvel::printing::test {

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-printing-XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder, so the template has to be a
        // writable string.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        // With an error_code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder twice.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A missing file also reads as empty, so a test that cares must check existence separately.
inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "1D 56 01" -> bytes.
inline std::string hexBytes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 3)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// Short time-outs keep the failing cases quick.
inline PrinterPorts portsFor(std::map<std::string, std::string> map = {},
                             std::chrono::milliseconds io = std::chrono::milliseconds(1000),
                             std::chrono::milliseconds status = std::chrono::milliseconds(200)) {
    return PrinterPorts(map, PortTimeouts{io, status});
}

}  // namespace quorvel::printing::test
