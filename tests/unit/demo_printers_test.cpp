// The demo names its printers in its data; its settings must map each of them, or the first
// order a newcomer sends to that group fails.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "fresh_db.h"
#include "server/settings.h"

using namespace quorvel;

TEST(DemoPrinters, EveryPrinterTheDemoDataNamesIsMapped) {
    const std::string raiz = test::FreshDatabase::sourceDir();
    std::ifstream in(raiz + "/db/demo.sql");
    ASSERT_TRUE(in) << raiz;
    std::stringstream sql;
    sql << in.rdbuf();
    const std::string texto = sql.str();
    std::set<std::string> nomes;
    const std::regex caminho(R"('(\\\\[^']+)')");
    for (auto it = std::sregex_iterator(texto.begin(), texto.end(), caminho); it != std::sregex_iterator();
         ++it)
        nomes.insert((*it)[1]);
    ASSERT_GE(nomes.size(), 4u);

    Settings s = Settings::load(raiz + "/config/demo.toml", {});
    for (const auto& nome : nomes) {
        std::string chave;
        for (char c : nome) chave += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(s.printerMap.count(chave)) << nome << " is not in the demo's printer map";
    }
}
