// Folding for customer search: case and accents do not count; other letters are kept.
#include <gtest/gtest.h>

#include "orders/clientes.h"
#include "platform/search_fold.h"

using namespace quorvel;

TEST(SearchFold, CaseAndAccentsFoldAlike) {
    const std::pair<const char*, const char*> casos[] = {
        {"josé", "JOSE"},
        {"JOSÉ", "JOSE"},
        {"ÁÀÂÃÄÅ àáâãäå", "AAAAAA AAAAAA"},
        {"Çç", "CC"},
        {"Ññ", "NN"},
        {"ÔÕÖØ ôõöø", "OOOO OOOO"},
        {"ÜÚÙÛ üúùû", "UUUU UUUU"},
        {"ÉÈÊË ÍÌÎÏ", "EEEE IIII"},
        {"straße", "STRASSE"},
        {"d'Ávila 12", "D'AVILA 12"},
        {"£ € ×", "£ € ×"},
        {"", ""},
    };
    for (const auto& [texto, dobrado] : casos) EXPECT_EQ(foldForSearch(texto), dobrado) << texto;
    // Broken UTF-8 from a badly converted row does not throw.
    EXPECT_EQ(foldForSearch("a\xff"), "A\xEF\xBF\xBD");
}

TEST(SearchFold, ACustomerMatchesByFoldedTextOrByDigits) {
    const std::vector<std::string> jose{"JOSÉ CARLOS PEREIRA", "111.444.777-35", "", "", "5041-2233"};
    const std::vector<std::string> empresa{"CONSTRUTORA HORIZONTE LTDA", "", "11.222.333/0001-81",
                                           "3277-1100", ""};
    const std::tuple<const std::vector<std::string>&, const char*, bool> casos[] = {
        {jose, "jose", true},         {jose, "carlos p", true},   {jose, "11144477735", true},
        {jose, "111.444", true},      {jose, "(11) 5041", false},  // the area code is not in the stored phone
        {jose, "50412233", true},     {jose, "maria", false},     {empresa, "11222333000181", true},
        {empresa, "horizonte", true}, {empresa, "ltda 1", false},  // letters and digits: a text, not a number
    };
    for (const auto& [campos, texto, combina] : casos)
        EXPECT_EQ(orders::clienteCombina(campos, texto), combina) << texto;
}
