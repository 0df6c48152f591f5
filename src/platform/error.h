#pragma once
#include <exception>
#include <stdexcept>
#include <string>

namespace quorvel {

// Base of our own errors. The error report shown to the waiter names the class of the error,
// as the back-office tools do, so each kind of failure says where it came from.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    virtual const char* className() const { return "Exception"; }
};

// A text that does not convert to the number or date a handler needs.
class ConvertError : public Error {
  public:
    using Error::Error;
    const char* className() const override { return "EConvertError"; }
};

inline const char* errorClassName(const std::exception& e) {
    if (auto q = dynamic_cast<const Error*>(&e)) return q->className();
    return "Exception";
}

}  // namespace quorvel
