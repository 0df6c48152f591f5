#include "server/settings.h"

#include <toml++/toml.h>

#include <stdexcept>

#include "platform/format.h"

extern char** environ;

namespace quorvel {
namespace {

struct Source {
    const toml::table* file;
    const std::map<std::string, std::string>& env;

    std::optional<std::string> raw(const std::string& section, const std::string& key) const {
        std::string var = "QUORVEL_" + upper(section) + "_" + upper(key);
        if (auto it = env.find(var); it != env.end()) return it->second;
        return std::nullopt;
    }
    const toml::node* node(const std::string& section, const std::string& key) const {
        if (!file) return nullptr;
        return file->at_path(section + "." + key).node();
    }
    void text(const std::string& s, const std::string& k, std::string& out) const {
        if (auto e = raw(s, k)) {
            out = *e;
        } else if (auto n = node(s, k)) {
            if (!n->is_string()) throw std::runtime_error("setting " + s + "." + k + " must be a text");
            out = n->as_string()->get();
        }
    }
    void integer(const std::string& s, const std::string& k, int& out) const {
        if (auto e = raw(s, k)) {
            auto v = parseInteger(*e);
            if (!v) throw std::runtime_error("setting " + s + "." + k + " must be a whole number");
            out = static_cast<int>(*v);
        } else if (auto n = node(s, k)) {
            if (!n->is_integer())
                throw std::runtime_error("setting " + s + "." + k + " must be a whole number");
            out = static_cast<int>(n->as_integer()->get());
        }
    }
    void boolean(const std::string& s, const std::string& k, bool& out) const {
        if (auto e = raw(s, k)) {
            std::string v = lower(trim(*e));
            if (v == "true" || v == "1" || v == "yes")
                out = true;
            else if (v == "false" || v == "0" || v == "no")
                out = false;
            else
                throw std::runtime_error("setting " + s + "." + k + " must be true or false");
        } else if (auto n = node(s, k)) {
            if (!n->is_boolean())
                throw std::runtime_error("setting " + s + "." + k + " must be true or false");
            out = n->as_boolean()->get();
        }
    }
};

}  // namespace

Settings Settings::load(const std::string& file, const std::map<std::string, std::string>& env) {
    Settings s;
    toml::table table;
    if (!file.empty()) {
        try {
            table = toml::parse_file(file);
        } catch (const toml::parse_error& e) {
            throw std::runtime_error("cannot read settings file " + file + ": " +
                                     std::string(e.description()));
        }
    }
    Source src{file.empty() ? nullptr : &table, env};
    src.text("server", "listen", s.listen);
    src.integer("server", "port", s.port);
    src.integer("server", "session_timeout_minutes", s.sessionTimeoutMinutes);
    src.boolean("server", "tls", s.tls);
    src.text("server", "tls_root", s.tlsRoot);
    src.text("server", "tls_cert", s.tlsCert);
    src.text("server", "tls_key", s.tlsKey);
    src.text("server", "web_root", s.webRoot);
    src.integer("server", "max_sessions", s.maxSessions);
    src.integer("server", "max_unacknowledged_per_address", s.maxUnacknowledgedPerAddress);
    src.integer("server", "request_wait_seconds", s.requestWaitSeconds);
    src.text("database", "host", s.dbHost);
    src.integer("database", "port", s.dbPort);
    src.text("database", "path", s.dbPath);
    src.text("database", "user", s.dbUser);
    src.text("database", "password", s.dbPassword);
    src.text("database", "charset", s.dbCharset);
    src.text("security", "signin_cipher_key", s.signinCipherKey);
    int scramble = -1;
    src.integer("security", "password_scramble", scramble);
    if (scramble >= 0) {
        if (scramble > 255)
            throw std::runtime_error("setting security.password_scramble must lie between 0 and 255");
        s.passwordScramble = scramble;
    }
    src.integer("security", "signin_delay_after", s.signinDelayAfter);
    src.integer("security", "signin_lock_after", s.signinLockAfter);
    src.integer("security", "signin_lock_minutes", s.signinLockMinutes);
    src.integer("printers", "timeout_seconds", s.printerTimeoutSeconds);
    src.integer("printers", "retry_minutes", s.printerRetryMinutes);
    if (auto n = src.node("printers", "map")) {
        auto t = n->as_table();
        if (!t) throw std::runtime_error("setting printers.map must be a table of texts");
        for (auto&& [k, v] : *t) {
            if (!v.is_string())
                throw std::runtime_error("setting printers.map." + std::string(k.str()) + " must be a text");
            s.printerMap[upper(trim(k.str()))] = v.as_string()->get();
        }
    }
    // QUORVEL_PRINTERS_MAP="COM1=/dev/ttyS0;\\CAIXA\COZINHA=tcp:10.0.0.7:9100"
    if (auto e = src.raw("printers", "map")) {
        std::string all = *e;
        std::size_t start = 0;
        while (start <= all.size()) {
            std::size_t end = all.find(';', start);
            std::string item = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (auto eq = item.find('='); eq != std::string::npos)
                s.printerMap[upper(trim(item.substr(0, eq)))] = trim(item.substr(eq + 1));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    std::string level = "info";
    src.text("log", "level", level);
    if (!log::parseLevel(level, s.logLevel))
        throw std::runtime_error("setting log.level must be debug, info, warn or error");
    if (s.port < 0 || s.port > 65535)
        throw std::runtime_error("setting server.port must lie between 0 and 65535");
    if (s.sessionTimeoutMinutes < 1)
        throw std::runtime_error("setting server.session_timeout_minutes must be at least 1");
    if (s.requestWaitSeconds < 1)
        throw std::runtime_error("setting server.request_wait_seconds must be at least 1");
    if (s.maxSessions < 1) throw std::runtime_error("setting server.max_sessions must be at least 1");
    if (s.maxUnacknowledgedPerAddress < 1)
        throw std::runtime_error("setting server.max_unacknowledged_per_address must be at least 1");
    if (s.signinDelayAfter < 0 || s.signinLockAfter < 1 || s.signinLockMinutes < 0)
        throw std::runtime_error(
            "settings security.signin_delay_after, signin_lock_after and signin_lock_minutes must not be "
            "negative, and signin_lock_after at least 1");
    return s;
}

std::vector<std::string> Settings::warnings() const {
    std::vector<std::string> w;
    if (dbPassword.empty())
        w.push_back("database.password is not set: the database may refuse the connection");
    if (signinCipherKey.empty())
        w.push_back(
            "security.signin_cipher_key is not set: passwords stored in the cipher form cannot be checked");
    if (!passwordScramble)
        w.push_back("security.password_scramble is not set: scrambled stored passwords cannot be checked");
    return w;
}

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string kv = *e;
        if (auto eq = kv.find('='); eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    return env;
}

}  // namespace quorvel
