/*
 * Converts whole strings in memory with zlib, returning the complete result or throwing. Each call
 * sets up and ends its own z_stream, so calls share no state. The header test is plain text
 * matching and touches no zlib state.
 */
#include "server/gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace quorvel::http {

std::string gzip(std::string_view data) {
    z_stream z{};
    // 15 window bits + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: cannot start the compressor");
    std::string out;
    // deflateBound gives the worst case for this stream, so one deflate call with Z_FINISH can
    // take in everything; any result but Z_STREAM_END is a failure.
    out.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    std::size_t produced = z.total_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("gzip: compression failed");
    // Cuts the buffer from the bound down to the bytes written.
    out.resize(produced);
    return out;
}

std::string gunzip(std::string_view data) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) throw std::runtime_error("gunzip: cannot start the decompressor");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        // Only the filled part of the chunk is kept: with avail_out at 16000, 384 bytes are added.
        out.append(chunk, sizeof chunk - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    // Input that is empty or cut short never reaches Z_STREAM_END and ends here too.
    if (rc != Z_STREAM_END) throw std::runtime_error("gunzip: damaged data");
    return out;
}

bool acceptsGzip(std::string_view v) {
    for (std::size_t p = v.find("gzip"); p != std::string_view::npos; p = v.find("gzip", p + 4)) {
        // "gzip;q=0" refuses it.
        std::string_view rest = v.substr(p + 4);
        auto comma = rest.find(',');
        std::string_view params = rest.substr(0, comma);
        // "gzip;q=0, br" is refused, while "gzip;q=0.5" passes because of the dot.
        if (params.find("q=0") != std::string_view::npos && params.find("q=0.") == std::string_view::npos)
            return false;
        return true;
    }
    return false;
}

}  // namespace quorvel::http
