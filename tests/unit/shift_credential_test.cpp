// The shift credential: when a shift ends, what a signature refuses, the device cookie signed with
// the same key, and the key's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "session/aparelho.h"
#include "session/turno.h"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

std::int64_t at(int year, int month, int day, int hour, int minute) {
    return minutosLocais(DateTime{Date{year, month, day}, TimeOfDay{hour, minute, 0, 0}});
}

Turno sample() {
    Turno t;
    t.id = "id1";
    t.usuario = "DEMO";
    t.caminho = "/srv/banco.fdb";
    t.atendente = "1";
    t.marcaSenha = "p";
    t.marcaCodigo = "w";
    t.emitido = t.usado = at(2024, 5, 10, 18, 0);
    t.fim = fimDoTurno(t.emitido, 6);
    return t;
}

TEST(ShiftCredential, EndOfTheShiftIsTheNextEndHour) {
    struct Case {
        int day, hour, minute, endHour;
        int endDay, endsAt;  // day and hour of the end
    };
    const Case cases[] = {
        {10, 18, 0, 6, 11, 6},  // evening: the next morning
        {11, 2, 30, 6, 11, 6},  // after midnight: the same morning
        {11, 6, 0, 6, 12, 6},   // at the hour itself: a new shift, to the next day
        {31, 23, 59, 0, 1, 0},  // across a month (and a year, in December below)
    };
    for (const auto& c : cases) {
        const int month = c.day == 31 ? 12 : 5;
        const int year = 2024;
        const std::int64_t from = at(year, month, c.day, c.hour, c.minute);
        const std::int64_t expected =
            c.day == 31 ? at(year + 1, 1, c.endDay, c.endsAt, 0) : at(year, month, c.endDay, c.endsAt, 0);
        EXPECT_EQ(fimDoTurno(from, c.endHour), expected) << c.day << " " << c.hour << ":" << c.minute;
    }
}

TEST(ShiftCredential, HoldsOnlyInsideTheShiftAndTheIdleLimit) {
    const Turno t = sample();
    const RegrasTurno rules{.horaFim = 6, .horasOciosas = 4};
    EXPECT_TRUE(turnoVale(t, at(2024, 5, 10, 21, 59), rules));
    EXPECT_FALSE(turnoVale(t, at(2024, 5, 10, 22, 0), rules));   // four hours idle
    EXPECT_FALSE(turnoVale(t, at(2024, 5, 10, 17, 59), rules));  // a clock set back
    Turno used = t;
    used.usado = at(2024, 5, 11, 5, 0);
    EXPECT_TRUE(turnoVale(used, at(2024, 5, 11, 5, 59), rules));
    EXPECT_FALSE(turnoVale(used, at(2024, 5, 11, 6, 0), rules));  // the shift ended
    EXPECT_FALSE(turnoVale(t, at(2024, 5, 10, 18, 1), RegrasTurno{.horaFim = 6, .horasOciosas = 0}));
}

TEST(ShiftCredential, OnlyTheKeyThatSignedItReadsIt) {
    const ChaveTurno key(std::string(32, 'k')), other(std::string(32, 'o'));
    const Turno t = sample();
    const std::string value = key.assina(t);
    auto back = key.confere(value);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->usuario, t.usuario);
    EXPECT_EQ(back->caminho, t.caminho);
    EXPECT_EQ(back->atendente, t.atendente);
    EXPECT_EQ(back->marcaSenha, t.marcaSenha);
    EXPECT_EQ(back->fim, t.fim);

    std::string flipped = value;
    flipped[4] = flipped[4] == 'A' ? 'B' : 'A';
    for (const std::string& bad : {flipped, value.substr(0, value.size() - 1), std::string("1.e30.x"),
                                   std::string(), std::string("...."), value + "A"})
        EXPECT_FALSE(key.confere(bad)) << bad;
    EXPECT_FALSE(other.confere(value));

    // Stamps tell secrets apart, and kinds apart, without showing them.
    EXPECT_NE(key.marca("senha", "demo"), key.marca("senha", "demo2"));
    EXPECT_NE(key.marca("senha", "1234"), key.marca("codigo", "1234"));
    EXPECT_NE(key.marca("senha", "demo"), other.marca("senha", "demo"));
    EXPECT_EQ(key.marca("senha", "demo").find("demo"), std::string::npos);
}

// The device cookie is signed with the same key: neither passes for the other, a device cookie
// holds for a year, and a credential without an id (which could not be revoked) is refused.
TEST(ShiftCredential, ADeviceCookieAndACredentialNeverPassForEachOther) {
    const ChaveTurno key(std::string(32, 'k')), other(std::string(32, 'o'));
    const Turno t = sample();
    const std::string device = assinaAparelho(key, Aparelho{"DEMO", "abc", t.emitido});
    auto back = confereAparelho(key, device, t.emitido + 60);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->usuario, "DEMO");
    EXPECT_EQ(back->id, "abc");
    EXPECT_FALSE(key.confere(device));
    EXPECT_FALSE(confereAparelho(key, key.assina(t), t.emitido));
    EXPECT_FALSE(confereAparelho(other, device, t.emitido));
    EXPECT_FALSE(confereAparelho(key, device, t.emitido + kDiasAparelho * 1440));
    Turno old = t;
    old.id.clear();
    EXPECT_FALSE(key.confere(key.assina(old)));
}

TEST(ShiftCredential, TheKeyFileIsMadeOnceForTheOwnerOnly) {
    const fs::path dir = fs::temp_directory_path() / ("quorvel-shift-key-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path file = dir / "state" / "chave-turno";
    auto first = ChaveTurno::carrega(file.string());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    auto second = ChaveTurno::carrega(file.string());
    const std::string value = first->assina(sample());
    EXPECT_TRUE(second->confere(value));  // a restart reads the same key

    std::ofstream(file, std::ios::trunc) << "abc\n";
    EXPECT_THROW(ChaveTurno::carrega(file.string()), std::runtime_error);
    fs::remove_all(dir);
}

}  // namespace
