#pragma once
// One place that pulls in Boost.JSON, so the rest of the code includes a short header.
#include <boost/json.hpp>

namespace quorvel {
namespace json = boost::json;
}  // namespace quorvel
