#include "options.h"

#include <charconv>

std::string serverUsage() {
    return "usage: wyc-server [--port N] [--data FILE | --database URI] [--host ADDRESS]\n"
           "                  [--no-starter-pairs] [--quiet] [--log-format text|json]\n"
           "                  [--trusted-proxy ADDRESS] [--metrics HOST:PORT | --no-metrics]\n"
           "                  [--max-connections N] [--per-address N] [--sign-ups-per-hour N]\n"
           "                  [--drain-seconds N]\n"
           "       wyc-server --database URI --copy-from FILE\n"
           "       wyc-server backup FILE [--data FILE]\n"
           "       wyc-server admin [--data FILE | --database URI] COMMAND (admin --help)\n"
           "  --port N            port to listen on (default 8600; 0 picks a free port)\n"
           "  --data FILE         SQLite data file, created when missing (default wyc-server.db)\n"
           "  --database URI      keep the data in PostgreSQL instead, e.g.\n"
           "                      postgresql://USER:PASSWORD@HOST:5432/DB; instances that\n"
           "                      name the same database serve the same users\n"
           "  --copy-from FILE    copy a SQLite data file into the empty database of\n"
           "                      --database (accounts, points, pairs, posts), then exit\n"
           "  --trusted-proxy ADDRESS  requests from this address (a reverse proxy) name\n"
           "                      their client in X-Real-IP or X-Forwarded-For; the\n"
           "                      per-address connection limit is then the proxy's job\n"
           "  --host ADDRESS      address to listen on (default 127.0.0.1)\n"
           "  --no-starter-pairs  leave the shared thesaurus of a new store empty\n"
           "  --quiet             no access log on standard output (errors still go to\n"
           "                      standard error)\n"
           "  --log-format F      the access log as text (default) or json, a line a request\n"
           "  --metrics HOST:PORT where Prometheus reads /metrics (default 127.0.0.1 and the\n"
           "                      service's port plus 1000); --no-metrics: nowhere\n"
           "  --drain-seconds N   on SIGTERM, the longest wait for open requests (default 10)\n"
           "  --max-connections N connections open at once (default 10000)\n"
           "  --per-address N     connections open at once from one client address (default 128)\n"
           "  --sign-ups-per-hour N  accounts one client address may make per hour (default 10)\n";
}

namespace {

bool parsePort(const std::string& text, int& port) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535)
        return false;
    port = value;
    return true;
}

bool parseCount(const std::string& text, unsigned& out) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 1'000'000)
        return false;
    out = value;
    return true;
}

ParsedOptions failure(const std::string& why) {
    return {std::nullopt, 2, "wyc-server: " + why + "\n" + serverUsage()};
}

} // namespace

ParsedOptions parseServerOptions(const std::vector<std::string>& args) {
    ServerOptions opt;
    opt.accessLog = true;
    bool dataGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        auto takeValue = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        if (name == "--help" || name == "-h") return {std::nullopt, 0, serverUsage()};
        if (name == "--port") {
            auto v = takeValue();
            if (!v || !parsePort(*v, opt.port)) return failure("--port needs a number 0-65535");
        } else if (name == "--data") {
            auto v = takeValue();
            if (!v || v->empty()) return failure("--data needs a file name");
            opt.dataFile = *v;
            dataGiven = true;
        } else if (name == "--database") {
            auto v = takeValue();
            if (!v || (v->rfind("postgresql://", 0) != 0 && v->rfind("postgres://", 0) != 0))
                return failure("--database needs a URI postgresql://USER:PASSWORD@HOST:PORT/DB");
            opt.databaseUri = *v;
        } else if (name == "--copy-from") {
            auto v = takeValue();
            if (!v || v->empty()) return failure("--copy-from needs a file name");
            opt.copyFrom = *v;
        } else if (name == "--trusted-proxy") {
            auto v = takeValue();
            if (!v || v->empty()) return failure("--trusted-proxy needs an address");
            opt.trustedProxy = *v;
        } else if (name == "--host") {
            auto v = takeValue();
            if (!v || v->empty()) return failure("--host needs an address");
            opt.host = *v;
        } else if (name == "--no-starter-pairs" && !value) {
            opt.starterPairs = false;
        } else if (name == "--quiet" && !value) {
            opt.accessLog = false;
        } else if (name == "--log-format") {
            auto v = takeValue();
            if (!v || (*v != "text" && *v != "json"))
                return failure("--log-format is text or json");
            opt.jsonLog = *v == "json";
        } else if (name == "--no-metrics" && !value) {
            opt.metrics = false;
        } else if (name == "--metrics") {
            auto v = takeValue();
            const auto colon = v ? v->rfind(':') : std::string::npos;
            if (colon == std::string::npos || colon == 0 ||
                !parsePort(v->substr(colon + 1), opt.metricsPort))
                return failure("--metrics needs HOST:PORT, e.g. 127.0.0.1:9600");
            opt.metricsHost = v->substr(0, colon);
            if (opt.metricsHost.size() > 2 && opt.metricsHost.front() == '[')
                opt.metricsHost = opt.metricsHost.substr(1, opt.metricsHost.size() - 2);
        } else if (name == "--drain-seconds") {
            auto v = takeValue();
            unsigned n = 0;
            if (!v || !parseCount(*v, n) || n > 3600)
                return failure("--drain-seconds needs 1-3600");
            opt.drainTimeoutMs = static_cast<int>(n) * 1000;
        } else if (name == "--max-connections" || name == "--per-address" ||
                   name == "--sign-ups-per-hour") {
            auto v = takeValue();
            unsigned n = 0;
            if (!v || !parseCount(*v, n)) return failure(name + " needs a number 1-1000000");
            if (name == "--max-connections")
                opt.maxConnections = n;
            else if (name == "--per-address")
                opt.maxConnectionsPerAddress = n;
            else
                opt.signUpsPerHour = static_cast<int>(n);
        } else {
            return failure("unknown option '" + args[i] + "'");
        }
    }
    if (dataGiven && !opt.databaseUri.empty())
        return failure("--data and --database name two stores: give one of them");
    if (!opt.copyFrom.empty() && opt.databaseUri.empty())
        return failure("--copy-from needs --database, the store to copy into");
    if (opt.metricsPort < 0 && opt.port > 65535 - 1000)
        return failure("--port above 64535 needs --metrics HOST:PORT or --no-metrics");
    return {opt, 0, {}};
}
