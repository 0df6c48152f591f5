// The notes that stand out on the kitchen display: the words of kitchen.alert_words, found in a
// note whatever its case, accents and blanks; the setting read from the file or the environment.
// And the stations shown on a display instead of paper.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

#include "orders/cozinha.h"
#include "server/settings.h"

using namespace quorvel;

TEST(KitchenAlert, ANoteMentioningAnAllergyOrARestrictionIsFound) {
    const std::vector<std::string> palavras = Settings::load("", {}).kitchenAlertWords;
    const std::pair<const char*, bool> casos[] = {
        {"SEM GLUTEN - ALERGIA GRAVE!", true},
        {"sem glúten", true},
        {"Sem  Glúten, por favor", true},
        {"cliente alérgico a camarão", true},
        {"ALERGICA A AMENDOIM", true},
        {"alergias: nozes", true},
        {"sem lactose", true},
        {"celíaco", true},
        {"intolerância a lactose", true},
        {"mal passada", false},
        {"sem cebola", false},
        {"glúten à vontade", false},  // the phrase, not one of its words
        {"", false},
        {"   ", false},
    };
    for (const auto& [nota, alerta] : casos) EXPECT_EQ(orders::notaDeAlerta(nota, palavras), alerta) << nota;
    EXPECT_FALSE(orders::notaDeAlerta("alergia", {}));
    EXPECT_FALSE(orders::notaDeAlerta("alergia", {"", "  "}));  // a blank word alerts nothing
}

TEST(KitchenAlert, TheWordsAreASetting) {
    EXPECT_EQ(Settings::load("", {{"QUORVEL_KITCHEN_ALERT_WORDS", "camarão, sem ovo,,"}}).kitchenAlertWords,
              (std::vector<std::string>{"camarão", "sem ovo"}));
    EXPECT_TRUE(Settings::load("", {{"QUORVEL_KITCHEN_ALERT_WORDS", ""}}).kitchenAlertWords.empty());

    const auto arquivo =
        std::filesystem::temp_directory_path() / ("quorvel-alert-" + std::to_string(getpid()));
    auto escreve = [&](const std::string& texto) {
        std::ofstream(arquivo) << "[kitchen]\nalert_words = " << texto << "\n";
    };
    escreve(R"(["NOZES", "sem ovo"])");
    EXPECT_EQ(Settings::load(arquivo.string(), {}).kitchenAlertWords,
              (std::vector<std::string>{"NOZES", "sem ovo"}));
    escreve("[]");
    EXPECT_TRUE(Settings::load(arquivo.string(), {}).kitchenAlertWords.empty());
    escreve(R"("NOZES")");
    EXPECT_THROW(Settings::load(arquivo.string(), {}), std::runtime_error);
    escreve("[1, 2]");
    EXPECT_THROW(Settings::load(arquivo.string(), {}), std::runtime_error);
    std::filesystem::remove(arquivo);
}

// kitchen.display_only names stations of [kitchen.stations] (in any case); only with the display on
// do their printer paths print nothing.
TEST(KitchenDisplayOnly, NamesStationsOfTheDisplay) {
    const std::map<std::string, std::string> estacoes{
        {"QUORVEL_KITCHEN_DISPLAY", "true"},
        {"QUORVEL_KITCHEN_STATIONS", "Cozinha=\\\\CAIXA\\Cozinha;Bar=\\\\CAIXA\\BAR"}};
    auto com = [&](const std::string& soTela) {
        auto env = estacoes;
        env["QUORVEL_KITCHEN_DISPLAY_ONLY"] = soTela;
        return env;
    };
    const Settings s = Settings::load("", com("cozinha"));
    EXPECT_EQ(s.kitchenDisplayOnly, std::vector<std::string>{"Cozinha"});
    EXPECT_EQ(displayOnlyPaths(s), std::set<std::string>{"\\\\CAIXA\\COZINHA"});
    EXPECT_TRUE(Settings::load("", com("")).kitchenDisplayOnly.empty());
    EXPECT_THROW(Settings::load("", com("Cozinha,Pizzaria")), std::runtime_error);
    auto desligada = com("Bar");
    desligada["QUORVEL_KITCHEN_DISPLAY"] = "false";
    EXPECT_TRUE(displayOnlyPaths(Settings::load("", desligada)).empty());
}
