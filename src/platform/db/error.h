#pragma once
#include <string>

#include "platform/error.h"

namespace quorvel::db {

// Every failure of the database layer. The error report shows the class name and the message.
class DbError : public Error {
  public:
    DbError(std::string message, std::string sqlState = {}, int gdsCode = 0)
        : Error(std::move(message)), sqlState_(std::move(sqlState)), gdsCode_(gdsCode) {}
    const char* className() const override { return "EDatabaseError"; }
    const std::string& sqlState() const { return sqlState_; }
    int gdsCode() const { return gdsCode_; }
    // A unique or primary key refused the row.
    bool isUniqueViolation() const { return sqlState_ == "23000"; }

  private:
    std::string sqlState_;
    int gdsCode_;
};

}  // namespace quorvel::db
