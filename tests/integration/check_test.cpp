// "quorvel check" over real databases and settings files: what an installer sees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/check.h"
#include "fresh_db.h"
#include "orders/tabelas_proprias.h"
#include "small_fs.h"
#include "test_server.h"

namespace fs = std::filesystem;
using namespace quorvel;
using quorvel::test::FreshDatabase;

namespace {

// A test writes a settings file with settingsFile(), runs the check in this process with check(),
// and searches its text with said(). Only the output of the latest run is kept, so said() must be
// asked before the next check.
class CheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() /
            ("quorvel-check-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        // The printers folder has to exist beforehand, because a printer mapped into a missing
        // folder is itself reported as a problem.
        fs::create_directories(dir_ / "printers");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The demo's settings on this database, every printer of the demo mapped to a file here;
    // `extra` lines end the [printers.map] section or start sections of their own.
    std::string settingsFile(const FreshDatabase& db, const std::string& server = "",
                             const std::string& extraMap = "") {
        std::ostringstream t;
        // Paths and printer names stand in single quotes, which TOML takes literally, so
        // backslashes need no doubling in the file. The extra server lines are written before
        // [database] and so still belong to [server].
        t << "[server]\nport = 8077\nweb_root = '" << FreshDatabase::sourceDir() << "/web'\n"
          << server << "\n[database]\nhost = \"\"\npath = '" << db.path()
          << "'\nuser = \"SYSDBA\"\npassword = \"masterkey\"\n"
          << "[security]\nsignin_cipher_key = \"" << test::TestServer::kCipherKey
          << "\"\npassword_scramble = 200\n"
          << "[printers.map]\n";
        // Each name gives a line such as '\\CAIXA\BAR' = '<folder>/printers/BAR.prn'.
        for (const char* name : {"CONTA", "PRODUCAO", "COZINHA", "BAR", "PIZZARIA"})
            t << "'\\\\CAIXA\\" << name << "' = '" << (dir_ / "printers" / name).string() << ".prn'\n";
        // Comes last, so it can add more mappings or open a new section without cutting
        // [printers.map] short.
        t << extraMap;
        fs::path file = dir_ / "quorvel.toml";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when its path is returned. Writing again replaces the earlier contents.
        std::ofstream(file) << t.str();
        return file.string();
    }

    // Passes no overrides, so the settings file alone decides. The return value is 0 when all is
    // well and 1 when there are problems, however many were found.
    int check(const std::string& file, const std::string& printTest = "") {
        std::ostringstream out;
        int rc = runCheck(file, {}, printTest, out);
        output_ = out.str();
        return rc;
    }
    bool said(const std::string& text) const { return output_.find(text) != std::string::npos; }

    fs::path dir_;
    std::string output_;
};

TEST_F(CheckTest, DemoIsWellAndEveryStoredPrinterIsListedWithWhereItGoes) {
    FreshDatabase db("check_demo");
    EXPECT_EQ(check(settingsFile(db)), 0) << output_;
    EXPECT_TRUE(said("All is well.")) << output_;
    EXPECT_TRUE(said("operators: DEMO")) << output_;
    EXPECT_TRUE(said("printer '\\\\CAIXA\\BAR' (group BEBIDAS) -> " +
                     (dir_ / "printers" / "BAR.prn").string() + ": can be opened"))
        << output_;
    EXPECT_TRUE(said("printer '\\\\CAIXA\\CONTA' (partial bill of operator DEMO)")) << output_;
    // The password is in the settings file that was read, so its absence here shows that the
    // report does not repeat it.
    EXPECT_FALSE(said("masterkey")) << output_;
    // Looking at a printer writes nothing to it.
    EXPECT_FALSE(fs::exists(dir_ / "printers" / "BAR.prn"));
}

TEST_F(CheckTest, MissingColumnWrongTypeAndMissingSequenceAreEachOneLine) {
    FreshDatabase db("check_columns");
    db.exec("alter table orcamento drop produziu");
    // Dropping the column and adding it again as text turns it from a missing column into one of
    // the wrong type, which is reported differently from produziu.
    db.exec("alter table orcamento drop quantidade");
    db.exec("alter table orcamento add quantidade varchar(10)");
    db.exec("drop sequence gen_lojas_senha");
    EXPECT_EQ(check(settingsFile(db)), 1);
    EXPECT_TRUE(said("PROBLEM  column orcamento.produziu is missing: add it as varchar(3)")) << output_;
    EXPECT_TRUE(
        said("PROBLEM  column orcamento.quantidade holds a text where Quorvel needs a number with "
             "decimals (numeric(18,4))"))
        << output_;
    EXPECT_TRUE(said("PROBLEM  sequence gen_lojas_senha is missing")) << output_;
    EXPECT_TRUE(said("3 problems found.")) << output_;
}

TEST_F(CheckTest, PrintersThatCannotBeOpenedOrAreNotMapped) {
    FreshDatabase db("check_printers");
    // COM3 has no entry in the map that settingsFile() writes, so this one is reported as not
    // mapped.
    db.exec("update grupos set caminhoimpressaomesa = 'COM3' where grupo = 3");
    std::string file = settingsFile(db);
    // The kitchen mapped into a folder that does not exist.
    std::string text;
    {
        // The inner block closes the reader before the same file is opened again for writing.
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    auto at = text.find((dir_ / "printers" / "COZINHA").string());
    // The search finds the whole kitchen path, but only the length of its folder part is replaced:
    // <dir>/printers/COZINHA.prn becomes <dir>/nowhere/COZINHA.prn, and the other printers keep
    // their folder.
    text.replace(at, (dir_ / "printers").string().size(), (dir_ / "nowhere").string());
    std::ofstream(file) << text;

    EXPECT_EQ(check(file), 1);
    EXPECT_TRUE(said("PROBLEM  printer '\\\\CAIXA\\COZINHA' (group PRATOS) -> " +
                     (dir_ / "nowhere" / "COZINHA.prn").string() + ": cannot be opened: the folder " +
                     (dir_ / "nowhere").string() + " does not exist"))
        << output_;
    EXPECT_TRUE(said("PROBLEM  printer 'COM3' (group SOBREMESAS): ")) << output_;
    EXPECT_TRUE(said("add a line to [printers.map]: 'COM3' =")) << output_;
    EXPECT_TRUE(said("2 problems found.")) << output_;
}

TEST_F(CheckTest, KitchenStationsNameThePathsTicketsGoTo) {
    FreshDatabase db("check_kitchen");
    const std::string file =
        settingsFile(db, "",
                     "[kitchen]\ndisplay = true\n[kitchen.stations]\nCozinha = '\\\\caixa\\cozinha'\nConta = "
                     "'\\\\CAIXA\\CONTA'\n");
    EXPECT_EQ(check(file), 1);
    EXPECT_TRUE(
        said("ok       kitchen station Cozinha shows the tickets of '\\\\CAIXA\\COZINHA' (group PRATOS)"))
        << output_;
    // The partial bill's printer gets no production ticket.
    EXPECT_TRUE(
        said("PROBLEM  kitchen station Conta names '\\\\CAIXA\\CONTA', where no group and no "
             "production printer sends tickets"))
        << output_;
    EXPECT_TRUE(said("1 problem found.")) << output_;
}

TEST_F(CheckTest, BadSettingsAreAllNamedWithoutTheirValues) {
    FreshDatabase db("check_settings");
    // Mixes two wrong types, a misspelt key and a misspelt section in one file, to show that the
    // first problem does not hide the others.
    EXPECT_EQ(check(settingsFile(db, "session_timeout_minutes = \"30\"\nprot = 80\ntls = \"yes\"\n",
                                 "[databse]\npassword = \"hunter2\"\n")),
              1);
    for (const char* line : {
             "PROBLEM  setting server.session_timeout_minutes must be a whole number, not a text",
             "PROBLEM  setting server.tls must be true or false without quotes, not a text",
             "PROBLEM  unknown setting server.prot in ",
             "PROBLEM  unknown section [databse] in ",
         })
        EXPECT_TRUE(said(line)) << line << "\n" << output_;
    // A password under a misspelt section is still a password, so the section is named and its
    // value is not.
    EXPECT_FALSE(said("hunter2")) << output_;
    // The rest of the check still runs on what could be read.
    EXPECT_TRUE(said("every table and column Quorvel uses is there")) << output_;
}

// Numbers out of their range are named, never wrapped or clamped; a settings file that is not
// there is the one problem told, not a database it does not lead to.
TEST_F(CheckTest, NumbersOutOfRangeAndAMissingFile) {
    FreshDatabase db("check_ranges");
    // 4294967297 is 2^32 + 1; cut to 32 bits it would become 1, which lies within the range, and
    // the mistake would pass unnoticed.
    EXPECT_EQ(check(settingsFile(db, "max_sessions = 4294967297\n",
                                 "[printers]\ntimeout_seconds = -5\nretry_minutes = -1\n")),
              1);
    for (const char* line : {
             "PROBLEM  setting server.max_sessions must lie between 1 and 100000",
             "PROBLEM  setting printers.timeout_seconds must lie between 1 and 3600",
             "PROBLEM  setting printers.retry_minutes must lie between 0 and 10080",
         })
        EXPECT_TRUE(said(line)) << line << "\n" << output_;

    // Replaces the stored output, so the check below for the word "database" covers this run only.
    EXPECT_EQ(check((dir_ / "nao-existe.toml").string()), 1);
    EXPECT_TRUE(said("PROBLEM  the settings file " + (dir_ / "nao-existe.toml").string() + " does not exist"))
        << output_;
    EXPECT_FALSE(said("database")) << output_;
}

// The print queue and the shift key are files of Quorvel's own: a folder this user cannot write
// is said before the first send is refused for it.
TEST_F(CheckTest, OwnFilesWhoseFolderCannotBeWrittenAreProblems) {
    FreshDatabase db("check_own_files");
    std::ofstream(dir_ / "plain") << "a file, not a folder\n";
    // The state folder systemd gives the service, where both live unless set otherwise.
    const std::string queue = (dir_ / "plain" / "fila-impressao.txt").string();
    const std::string key = (dir_ / "plain" / "chave-turno").string();
    std::ostringstream out;
    EXPECT_EQ(runCheck(settingsFile(db), {{"STATE_DIRECTORY", (dir_ / "plain").string()}}, "", out), 1);
    output_ = out.str();
    EXPECT_TRUE(
        said("PROBLEM  print queue " + queue + ": " + (dir_ / "plain").string() + " is not a folder - "))
        << output_;
    EXPECT_TRUE(said("PROBLEM  shift key " + key + ": " + (dir_ / "plain").string() + " is not a folder - "))
        << output_;

    // A folder that does not exist yet is made at the first start.
    const std::string later = (dir_ / "state" / "fila.txt").string();
    EXPECT_EQ(check(settingsFile(db, "", "[printers]\nqueue_file = '" + later + "'\n")), 0) << output_;
    EXPECT_TRUE(said("ok       print queue " + later)) << output_;
    // So is one named from the current folder (the default "data/..." when run outside the service).
    const std::string relativa = "quorvel-check-" + std::to_string(::getpid()) + "/nova/fila.txt";
    EXPECT_EQ(check(settingsFile(db, "", "[printers]\nqueue_file = '" + relativa + "'\n")), 0) << output_;
    EXPECT_TRUE(said("ok       print queue " + relativa)) << output_;
    EXPECT_FALSE(fs::exists("quorvel-check-" + std::to_string(::getpid())));

    test::SmallFileSystem readOnly(64 * 1024, true);
    if (!readOnly.available()) GTEST_SKIP() << readOnly.why();
    const std::string stuck = (readOnly.path() / "fila.txt").string();
    EXPECT_EQ(check(settingsFile(db, "", "[printers]\nqueue_file = '" + stuck + "'\n")), 1);
    EXPECT_TRUE(said("PROBLEM  print queue " + stuck + ": the folder " + readOnly.path().string() +
                     " cannot be written by this user (Read-only file system) - Quorvel starts, but refuses"))
        << output_;
}

TEST_F(CheckTest, UnreachableDatabaseIsReportedWithoutThePassword) {
    FreshDatabase db("check_nodb");
    std::string file = settingsFile(db);
    std::ostringstream out;
    int rc = runCheck(file, {{"QUORVEL_DATABASE_PATH", (dir_ / "missing.fdb").string()}}, "", out);
    output_ = out.str();
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(said("PROBLEM  cannot connect to the local file " + (dir_ / "missing.fdb").string() +
                     " as user SYSDBA: "))
        << output_;
    EXPECT_FALSE(said("masterkey")) << output_;
    // Only the database is the problem: what the back office stores was not read, so nothing is
    // said of it, and the printer map's destinations are still looked at.
    EXPECT_TRUE(said("1 problem found.")) << output_;
    EXPECT_FALSE(said("no printer path is stored")) << output_;
    EXPECT_TRUE(said("ok       printer map '\\\\CAIXA\\BAR' -> " + (dir_ / "printers" / "BAR.prn").string() +
                     ": can be opened"))
        << output_;
}

// The demo while it serves: its embedded database belongs to that Quorvel, and the check says so
// instead of taking the file from under its sessions.
TEST_F(CheckTest, TheRunningQuorvelsEmbeddedDatabaseIsSaidPlainly) {
    FreshDatabase db("check_running");
    test::TestServer running(db);
    const std::string fila = running.settings().printerQueueFile;
    EXPECT_EQ(check(settingsFile(db, "", "[printers]\nqueue_file = '" + fila + "'\n")), 0) << output_;
    EXPECT_TRUE(said("ok       database: the local file " + db.path() +
                     " is the embedded database of the Quorvel that runs with these settings (process " +
                     std::to_string(::getpid()) + ")"))
        << output_;
    EXPECT_TRUE(said("All is well.")) << output_;
    EXPECT_FALSE(said("cannot connect")) << output_;
}

// A new installation: the packaged settings file names no database yet.
TEST_F(CheckTest, SettingsWithoutTheDatabasePathSayWhatIsMissing) {
    fs::path file = dir_ / "quorvel.toml";
    std::ofstream(file) << "[server]\nport = 8077\nweb_root = '" << FreshDatabase::sourceDir() << "/web'\n";
    EXPECT_EQ(check(file.string()), 1);
    EXPECT_TRUE(
        said("PROBLEM  database.path is not set in " + file.string() +
             ": Quorvel answers \"not configured\" and waits until it names the back office's database"))
        << output_;
    EXPECT_FALSE(said("cannot connect")) << output_;
    EXPECT_TRUE(said("1 problem found.")) << output_;
}

TEST_F(CheckTest, PrintTestSendsATestPageAndTheCut) {
    FreshDatabase db("check_print");
    // The name is typed in small letters while the map has \\CAIXA\BAR, so the lookup ignores case
    // and the page lands in BAR.prn.
    EXPECT_EQ(check(settingsFile(db), "\\\\caixa\\bar"), 0) << output_;
    EXPECT_TRUE(said("ok       test page printed on '\\\\caixa\\bar'")) << output_;
    std::ifstream in(dir_ / "printers" / "BAR.prn", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    EXPECT_NE(bytes.find("QUORVEL - TESTE DE IMPRESSORA"), std::string::npos);
    // Keeps the subtraction below from wrapping round when the file is shorter than the cut.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x1b\x6d\r\n"));

    // LPT9 is not in the map. The settings are otherwise the same as in the run that returned 0,
    // so the 1 comes from the test page alone.
    EXPECT_EQ(check(settingsFile(db), "LPT9"), 1);
    EXPECT_TRUE(said("PROBLEM  test page on 'LPT9' not printed: ")) << output_;
}

TEST_F(CheckTest, OwnTablesAreReportedAndInstalledOnlyWhenTurnedOn) {
    FreshDatabase db("check_own_tables");
    // Both write the one settings file of the test.
    const auto off = [&] { return settingsFile(db); };
    const auto on = [&] { return settingsFile(db, "", "[extensions]\nown_tables = true\n"); };
    auto run = [&](const std::function<std::string()>& settings, bool install) {
        std::ostringstream out;
        int rc = runCheck(settings(), {}, "", out, install);
        output_ = out.str();
        return rc;
    };
    // Off: --install refuses, and nothing is created.
    EXPECT_EQ(run(off, true), 1);
    EXPECT_TRUE(said("--install creates Quorvel's own tables only with [extensions] own_tables = true"))
        << output_;
    EXPECT_EQ(db.scalar("select count(*) from rdb$relations where rdb$relation_name starting with 'QV_'"),
              "0");
    // On: not there yet is a warning; --install creates them, and a second one finds them current.
    EXPECT_EQ(run(on, false), 0) << output_;
    EXPECT_TRUE(said("warning  Quorvel's own tables are not there yet")) << output_;
    EXPECT_EQ(run(on, true), 0) << output_;
    const std::string versao = std::to_string(orders::kVersaoTabelasProprias);
    EXPECT_TRUE(said("ok       Quorvel's own tables created (version " + versao + ")")) << output_;
    EXPECT_EQ(run(on, true), 0) << output_;
    EXPECT_FALSE(said("created")) << output_;
    EXPECT_TRUE(said("ok       Quorvel's own tables, version " + versao)) << output_;
    EXPECT_EQ(db.scalar("select count(*) from rdb$relations where rdb$relation_name starting with 'QV_'"),
              std::to_string(orders::tabelasProprias().size()));
    // Turned off again with the tables still there: said, not a problem.
    EXPECT_EQ(run(off, false), 0) << output_;
    EXPECT_TRUE(said("are in the database but [extensions] own_tables is off")) << output_;
}

}  // namespace
