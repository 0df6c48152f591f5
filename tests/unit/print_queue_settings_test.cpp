// Where the print queue is kept: a file unless the installation asks for memory only.
#include <gtest/gtest.h>

#include "server/settings.h"

using namespace quorvel;

// The cases fix the order of precedence: memory only beats the service's state folder, a file
// named outright beats that folder too, then comes the folder of the embedded database, and last
// the relative data folder.
TEST(PrintQueueSettings, TheQueueFileAndItsDefaults) {
    struct Caso {
        const char* nome;
        std::map<std::string, std::string> env;
        std::string esperado;
    };
    const std::vector<Caso> casos{
        {"set",
         {{"QUORVEL_PRINTERS_QUEUE_FILE", "/srv/fila.txt"}, {"STATE_DIRECTORY", "/var/lib/quorvel"}},
         "/srv/fila.txt"},
        {"service state folder",
         {{"STATE_DIRECTORY", "/var/lib/quorvel"}},
         "/var/lib/quorvel/fila-impressao.txt"},
        {"first of several state folders",
         {{"STATE_DIRECTORY", "/var/lib/a:/var/lib/b"}},
         "/var/lib/a/fila-impressao.txt"},
        {"beside the embedded database",
         {{"QUORVEL_DATABASE_HOST", ""}, {"QUORVEL_DATABASE_PATH", "/srv/dados/banco.fdb"}},
         "/srv/dados/fila-impressao.txt"},
        {"database on a server", {{"QUORVEL_DATABASE_HOST", "10.0.0.2"}}, "data/fila-impressao.txt"},
        {"memory only",
         {{"QUORVEL_PRINTERS_QUEUE_IN_MEMORY", "true"}, {"STATE_DIRECTORY", "/var/lib/quorvel"}},
         ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Settings s = Settings::load("", c.env);
        // The same map goes to both calls, so the result depends on the case alone and not on the
        // environment of the machine running the test.
        EXPECT_EQ(printQueueFile(s, c.env), c.esperado);
        bool avisa = false;
        for (const auto& w : s.warnings())
            avisa = avisa || w.find("printers.queue_in_memory") != std::string::npos;
        // The warning must appear exactly when there is no file, since a queue held in memory is
        // lost when the process ends.
        EXPECT_EQ(avisa, c.esperado.empty());
    }
    // A value that is not a boolean stops the loading instead of falling back to a default.
    EXPECT_THROW(Settings::load("", {{"QUORVEL_PRINTERS_QUEUE_IN_MEMORY", "sim"}}), std::runtime_error);
}
