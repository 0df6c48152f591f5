/*
 * Builds a throwaway Firebird database for a test and deletes it afterwards. Both constructors
 * settle the host, password and a unique path first, then hand over to create(), which makes the
 * database and runs the schema script, with the demo script if asked. Statements and scripts go
 * through the object's one connection until the destructor closes it and clears the local files
 * named after the database.
 */
#include "fresh_db.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/db/script.h"

namespace quorvel::test {
namespace fs = std::filesystem;

// The environment variable wins over the path compiled in, so a built test binary can read its
// scripts from another source tree.
std::string FreshDatabase::sourceDir() {
    if (const char* env = std::getenv("QUORVEL_SOURCE_DIR")) return env;
    return QUORVEL_SOURCE_DIR;
}

namespace {
fs::path localFolder() {
    return fs::temp_directory_path() / "quorvel-tests";
}

// The pid keeps parallel test processes apart, the atomic counter the databases within one
// process: the first one in process 4711, if named vista, becomes vista-4711-0.fdb.
std::string uniqueName(const fs::path& dir, const std::string& name) {
    static std::atomic<int> counter{0};
    return (dir / (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".fdb"))
        .string();
}
}  // namespace

FreshDatabase::FreshDatabase(const std::string& name, bool withDemo) {
    if (const char* onServer = std::getenv("QUORVEL_TEST_DB_ON_SERVER");
        onServer && std::string(onServer) == "1") {
        const char* host = std::getenv("QUORVEL_TEST_FB_HOST");
        const char* password = std::getenv("QUORVEL_TEST_FB_PASSWORD");
        const char* folder = std::getenv("QUORVEL_TEST_FB_FOLDER");
        if (!host || !password || !folder)
            throw std::runtime_error(
                "QUORVEL_TEST_DB_ON_SERVER needs QUORVEL_TEST_FB_HOST, _PASSWORD and _FOLDER");
        host_ = host;
        password_ = password;
        path_ = uniqueName(folder, name);
        create(withDemo);
        return;
    }
    fs::path dir = localFolder();
    fs::create_directories(dir);
    path_ = uniqueName(dir, name);
    create(withDemo);
}

FreshDatabase::FreshDatabase(const std::string& name, const std::string& host, const std::string& password,
                             const std::string& folder)
    : host_(host), password_(password) {
    path_ = uniqueName(folder, name);
    create(true);
}

void FreshDatabase::create(bool withDemo) {
    fs::remove(path_);
    // params() reads host_, path_ and password_, so the constructors must set them before they
    // call create().
    conn_ = std::make_unique<db::Connection>(params());
    conn_->createDatabase(8192, "WIN1252", false);
    runFile("db/schema.sql");
    if (withDemo) runFile("db/demo.sql");
}

FreshDatabase::~FreshDatabase() {
    // The connection goes first, so that it no longer holds the file when that is removed.
    conn_.reset();
    std::error_code ec;
    fs::remove(path_, ec);
    // The closing dot keeps the prefix of vista-4711-1 from also matching the files of
    // vista-4711-10.
    const std::string prefix = fs::path(path_).stem().string() + ".";
    for (const auto& e : fs::directory_iterator(localFolder(), ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) fs::remove(e.path(), ec);
}

std::string FreshDatabase::sideFile(const std::string& suffix) const {
    fs::create_directories(localFolder());
    return (localFolder() / (fs::path(path_).stem().string() + suffix)).string();
}

db::ConnectParams FreshDatabase::params() const {
    db::ConnectParams p;
    p.host = host_;
    p.path = path_;
    p.user = "SYSDBA";
    p.password = password_;
    p.charset = "UTF8";
    return p;
}

std::string FreshDatabase::scalar(const std::string& sql) {
    auto rs = conn_->select(sql);
    if (rs.rows.empty() || rs.rows[0].empty()) return {};
    return rs.rows[0][0].asString();
}

void FreshDatabase::runFile(const std::string& relativePath) {
    std::ifstream in(fs::path(sourceDir()) / relativePath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + relativePath);
    std::ostringstream s;
    s << in.rdbuf();
    db::runScript(*conn_, s.str());
}

}  // namespace quorvel::test
