#pragma once
#include <memory>
#include <string>

#include "platform/db/connection.h"

namespace quorvel::test {

// A new embedded Firebird database made from db/schema.sql (and db/demo.sql unless asked not
// to), removed again at the end. The test process reaches it through its own connection; the
// server under test runs in the same process, so both may attach to the file.
// With QUORVEL_TEST_DB_ON_SERVER=1 every such database is made on the Firebird server named in
// QUORVEL_TEST_FB_HOST instead: the ThreadSanitizer run cannot host the embedded engine, whose
// nested locks overflow the sanitizer's deadlock detector.
class FreshDatabase {
  public:
    explicit FreshDatabase(const std::string& name, bool withDemo = true);
    // A database on a Firebird server reached over TCP: `host`, its SYSDBA password and a folder
    // the server may write to.
    FreshDatabase(const std::string& name, const std::string& host, const std::string& password,
                  const std::string& folder);
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    const std::string& path() const { return path_; }
    // Where the server under test finds it: "" for the embedded engine.
    const std::string& host() const { return host_; }
    const std::string& password() const { return password_; }
    // A file of the test's own named after the database ("<name>-<pid>-<n><suffix>") in the local
    // test folder, also for a database on a server; removed with the database, together with
    // whatever else was made under that name.
    std::string sideFile(const std::string& suffix) const;
    db::ConnectParams params() const;
    // The test's own connection.
    db::Connection& conn() { return *conn_; }
    void exec(const std::string& sql) { conn_->execute(sql); }
    db::ResultSet select(const std::string& sql) { return conn_->select(sql); }
    // The first field of the first row as text ("" when there is no row).
    std::string scalar(const std::string& sql);
    void runFile(const std::string& relativePath);

    static std::string sourceDir();

  private:
    void create(bool withDemo);
    std::string host_;
    std::string password_ = "masterkey";
    std::string path_;
    std::unique_ptr<db::Connection> conn_;
};

}  // namespace quorvel::test
