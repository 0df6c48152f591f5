#pragma once
#include <string>
#include <string_view>

namespace quorvel::http {

// The gzip form of `data` (for Content-Encoding: gzip).
std::string gzip(std::string_view data);

// The data inside a gzip stream; throws std::runtime_error on a damaged one.
std::string gunzip(std::string_view data);

// Whether an Accept-Encoding header value admits gzip.
bool acceptsGzip(std::string_view acceptEncoding);

}  // namespace quorvel::http
