#pragma once
// One place that pulls in Boost.JSON, so the rest of the code includes a short header.
#include <boost/json.hpp>

namespace quorvel {
namespace json = boost::json;

// A JSON string literal of `text`, ready to paste into a client script.
std::string jsonQuote(std::string_view text);
}  // namespace quorvel
