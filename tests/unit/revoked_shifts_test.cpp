// The list of revoked shift credentials: by id until the shift ends, by a waiter's or everyone's
// epoch, kept across a restart, shared with the owner's command, and never silently lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "session/turnos_revogados.h"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

class RevokedShifts : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quorvel-revoked-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        file = (dir / "state" / "turnos-revogados.txt").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // A credential of `atendente` given now by `lista`, its shift ending at minute `fim`.
    static Turno given(TurnosRevogados& lista, const std::string& atendente, std::int64_t fim = 2000) {
        Turno t;
        t.id = novoIdAleatorio();
        t.usuario = "DEMO";
        t.atendente = atendente;
        auto e = lista.epocas(atendente);
        t.epoca = e.geral;
        t.epocaAtendente = e.atendente;
        t.fim = fim;
        return t;
    }
    std::string text() const {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::size_t asideFiles() const {
        std::size_t n = 0;
        for (const auto& f : fs::directory_iterator(fs::path(file).parent_path()))
            n += f.path().filename().string().find(".damaged-") != std::string::npos;
        return n;
    }

    fs::path dir;
    std::string file;
};

TEST_F(RevokedShifts, ASignedOutCredentialStaysRevokedAcrossARestartUntilItsShiftEnds) {
    Turno out, other;
    {
        TurnosRevogados lista(file);
        out = given(lista, "1", 1500);
        other = given(lista, "1", 1500);
        EXPECT_FALSE(lista.revogado(out));
        lista.revoga(out, 1000);
        EXPECT_TRUE(lista.revogado(out));
        EXPECT_FALSE(lista.revogado(other));
    }
    TurnosRevogados restarted(file);
    EXPECT_TRUE(restarted.revogado(out));
    EXPECT_FALSE(restarted.revogado(other));
    // Once its shift is over the id is no longer kept (the credential has ended anyway).
    restarted.revoga(other, 1500);
    EXPECT_EQ(text().find(out.id), std::string::npos);
    EXPECT_EQ(text().find(other.id), std::string::npos);
}

// The owner's command and the server are two writers of one file: each sees the other's change at
// its next look, and neither loses the other's.
TEST_F(RevokedShifts, TheOwnersRevocationsReachTheRunningServerAtOnce) {
    TurnosRevogados server(file);
    Turno maria = given(server, "1"), joao = given(server, "2"), kitchen = given(server, "");
    Turno signedOut = given(server, "3");
    server.revoga(signedOut, 100);

    TurnosRevogados owner(file);
    owner.revogaAtendente("1", 100);
    EXPECT_TRUE(server.revogado(maria));
    EXPECT_FALSE(server.revogado(joao));
    EXPECT_FALSE(server.revogado(kitchen));
    EXPECT_TRUE(server.revogado(signedOut));
    Turno mariaAgain = given(server, "1");
    EXPECT_FALSE(server.revogado(mariaAgain));

    owner.revogaTodos(100);
    for (const Turno* t : {&mariaAgain, &joao, &kitchen}) EXPECT_TRUE(server.revogado(*t)) << t->atendente;
    EXPECT_FALSE(server.revogado(given(server, "1")));
    EXPECT_FALSE(server.revogado(given(server, "")));

    EXPECT_THROW(owner.revogaAtendente("1; rm", 100), std::invalid_argument);
}

// A list that is damaged or gone cannot say what it revoked: every credential given before is
// refused, the damaged file is kept aside, and a sound list takes its place.
TEST_F(RevokedShifts, ADamagedOrDeletedListRevokesEverythingGivenBefore) {
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> damages{
        {"emptied", [](const std::string& f) { std::ofstream(f, std::ios::trunc); }},
        {"cut short",
         [](const std::string& f) {
             std::ifstream in(f);
             std::string first;
             std::getline(in, first);
             std::ofstream(f, std::ios::trunc) << first << "\nepoca abc\n";
         }},
        {"an entry more than counted",
         [](const std::string& f) { std::ofstream(f, std::ios::app) << "id x 1\n"; }},
        {"a strange line",
         [](const std::string& f) {
             std::ofstream(f, std::ios::trunc) << "quorvel turnos revogados 1\nepoca a\nlixo\nfim 2\n";
         }},
        {"deleted", [](const std::string& f) { fs::remove(f); }},
    };
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        fs::remove_all(dir);
        Turno before;
        {
            TurnosRevogados lista(file);
            before = given(lista, "1");
        }
        damage(file);
        for (bool running : {false, true}) {
            // A restart finds it so, or the running server at its next look.
            TurnosRevogados lista(file);
            if (running) {
                Turno t = given(lista, "1");
                damage(file);
                EXPECT_TRUE(lista.revogado(t));
            }
            EXPECT_TRUE(lista.revogado(before));
            Turno after = given(lista, "1");
            EXPECT_FALSE(lista.revogado(after));
            EXPECT_FALSE(TurnosRevogados(file).revogado(after));  // the new list is sound
        }
        EXPECT_EQ(asideFiles() > 0, std::string(what) != "deleted");
    }
}

// A list that is there but cannot be read refuses every credential until it can be read.
TEST_F(RevokedShifts, AListThatCannotBeReadRefusesEveryCredential) {
    Turno t;
    {
        TurnosRevogados lista(file);
        t = given(lista, "1");
    }
    fs::remove(file);
    fs::create_directory(file);  // read(2) fails on it, for root too
    TurnosRevogados lista(file);
    EXPECT_TRUE(lista.revogado(t));
    EXPECT_TRUE(lista.revogado(given(lista, "1")));
    EXPECT_THROW(lista.revoga(t, 1), std::runtime_error);
}

}  // namespace
