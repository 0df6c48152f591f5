#pragma once
#include <cstdint>
#include <string>

#include "platform/error.h"

namespace quorvel::db {

// Every failure of the database layer. The error report shows the class name and the message.
class DbError : public Error {
  public:
    DbError(std::string message, std::string sqlState = {}, int gdsCode = 0, bool conflict = false,
            bool linkLost = false, bool timedOut = false)
        : Error(std::move(message)),
          sqlState_(std::move(sqlState)),
          gdsCode_(gdsCode),
          conflict_(conflict),
          linkLost_(linkLost || timedOut),
          timedOut_(timedOut) {}
    const char* className() const override { return "EDatabaseError"; }
    const std::string& sqlState() const { return sqlState_; }
    int gdsCode() const { return gdsCode_; }
    // A unique or primary key refused the row ("already exists").
    bool isUniqueViolation() const { return sqlState_ == "23000"; }
    // Another transaction held or changed the same row (lock conflict, update conflict,
    // deadlock, lock time-out): the work may succeed when tried again.
    bool isConflict() const { return conflict_; }
    // The link to the database failed under the statement: the connection was lost, or the server
    // did not answer in time. Whether the statement ran is not known, and nothing more of its unit
    // of work can count: no step, optional or not, goes on after it.
    bool isLinkLost() const { return linkLost_; }
    // The link failed that way because the server did not answer in time (the call was cut short).
    bool isTimeout() const { return timedOut_; }

  private:
    std::string sqlState_;
    int gdsCode_;
    bool conflict_;
    bool linkLost_;
    bool timedOut_;
};

// An update or delete that touched another number of rows than the work depends on.
class RowCountError : public DbError {
  public:
    RowCountError(std::uint64_t expected, std::uint64_t affected)
        : DbError("The statement changed " + std::to_string(affected) + " rows instead of " +
                  std::to_string(expected)),
          expected_(expected),
          affected_(affected) {}
    const char* className() const override { return "ERowCountError"; }
    std::uint64_t expected() const { return expected_; }
    std::uint64_t affected() const { return affected_; }

  private:
    std::uint64_t expected_, affected_;
};

}  // namespace quorvel::db
