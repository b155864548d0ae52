/*
 * Fills a ServerConfig from a JSON file and from environment variables, and checks the values on
 * the way. LoadFile parses the file and hands the JSON to Apply, which reads it section by section
 * through the small helpers at the top. A setting that is left out keeps the value the config
 * already had, so sources can be layered: whichever is applied last wins, and ApplyEnvironment
 * belongs after LoadFile if the environment is to override the file. Values are mostly written
 * before they are checked, so after an exception the config may be half changed and should be
 * dropped.
 */
#include "server/ServerConfig.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#include <type_traits>

#include "protocol/Fields.h"
#include "server/api/JsonLimits.h"

namespace server {
namespace {

using nlohmann::json;

// Turns a mistyped key into an error instead of a setting that silently has no effect. The JSON
// library uses the index as key for arrays, so a list given in place of a section fails here as
// unknown setting "0".
void RejectUnknown(const json& object, const std::set<std::string>& known, const std::string& where) {
    for (const auto& [key, value] : object.items())
        if (!known.count(key)) throw std::runtime_error("unknown setting \"" + key + "\" in " + where);
}

// A missing key leaves the target as it was, which is how defaults survive. A value of the wrong
// kind, such as text for a number, makes the JSON library throw its own exception type, which
// LoadFile handles apart. Ranges are left to the caller.
template <class T>
void Read(const json& object, const char* key, T& target) {
    if (!object.contains(key)) return;
    // The JSON library would turn -1 into a huge count, and 1 into true, without a word.
    if constexpr (std::is_same_v<T, bool>) {
        // C++ counts bool as an unsigned type, so this case must come before the unsigned one,
        // which would refuse true and false as not being numbers.
        if (!object.at(key).is_boolean()) throw std::runtime_error(std::string(key) + " is true or false");
    } else if constexpr (std::is_unsigned_v<T>) {
        // Refuses 1.5 and "5" as well as -1, since none of them is stored as an unsigned whole
        // number.
        if (!object.at(key).is_number_unsigned())
            throw std::runtime_error(std::string(key) + " is a whole number, 0 or more");
    }
    target = object.at(key).get<T>();
}

// Durations are whole seconds, 0 or more.
void ReadSeconds(const json& object, const char* key, std::chrono::seconds& target) {
    if (!object.contains(key)) return;
    // Read as a signed number so that a negative one can still be recognised and refused.
    std::int64_t seconds = object.at(key).get<std::int64_t>();
    if (seconds < 0) throw std::runtime_error(std::string(key) + " is 0 or more");
    target = std::chrono::seconds(seconds);
}

// One optional setting of a section: its key and the field it sets.
template <class T>
struct Setting {
    // Used twice by ReadSection: as a name the section may hold and as the key to look up.
    const char* key;
    // A reference, so a Setting passed by value still writes to the caller's field.
    T& target;
};

// A section that holds nothing but the given settings.
template <class... T>
void ReadSection(const json& section, const std::string& where, Setting<T>... settings) {
    // The accepted names come from the same list as the reads, so a new setting cannot be added to
    // one and forgotten in the other. Unknown keys are refused before anything is written.
    RejectUnknown(section, {settings.key...}, where);
    (Read(section, settings.key, settings.target), ...);
}

// Starts from BoardConfig's own defaults and needs only "id"; without it the JSON library throws.
// Whether two boards share an id is checked by Apply, which sees the whole list.
BoardConfig ReadBoard(const json& settings) {
    if (!settings.is_object()) throw std::runtime_error("each board is an object");
    RejectUnknown(settings, {"id", "order", "keep", "reset", "tiers", "verification", "withoutLog", "otherVersion"},
                  "a board");
    BoardConfig board;
    board.id = settings.at("id").get<std::string>();
    if (board.id.empty() || board.id.size() > 64) throw std::runtime_error("board ids have 1 to 64 characters");
    std::string order = settings.value("order", "descending");
    if (order != "descending" && order != "ascending")
        throw std::runtime_error("board order is \"descending\" or \"ascending\"");
    // One comparison is enough, because anything but the two allowed words was refused just above.
    board.descending = order == "descending";
    std::string keep = settings.value("keep", "best");
    if (keep != "best" && keep != "latest") throw std::runtime_error("board keep is \"best\" or \"latest\"");
    board.keepBest = keep == "best";
    try {
        // Parse reports bad text as std::invalid_argument, which is not a std::runtime_error.
        // Without the conversion it would pass LoadFile's handlers and lose the file name.
        board.reset = ResetSchedule::Parse(settings.value("reset", "never"));
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(e.what());
    }
    const std::string verification = settings.value("verification", "accept");
    if (verification == "accept") board.verification = Verification::Accept;
    else if (verification == "mark") board.verification = Verification::Mark;
    else if (verification == "hold") board.verification = Verification::Hold;
    else throw std::runtime_error("board verification is \"accept\", \"mark\" or \"hold\"");
    // Reads a "count" or "ignore" setting into a bool. The fallback is turned into its word first,
    // so a missing key gives the fallback back: true becomes "count", which compares as true.
    auto counts = [&](const char* key, bool fallback) {
        const std::string value = settings.value(key, fallback ? "count" : "ignore");
        if (value != "count" && value != "ignore")
            throw std::runtime_error(std::string("board ") + key + " is \"count\" or \"ignore\"");
        return value == "count";
    };
    board.countWithoutLog = counts("withoutLog", board.countWithoutLog);
    board.countOtherVersion = counts("otherVersion", board.countOtherVersion);
    if (settings.contains("tiers")) {
        // A given list replaces the default tiers instead of adding to them, and an empty list is
        // refused below. Without the key the defaults stay.
        board.tiers.clear();
        for (const auto& tier : settings.at("tiers")) {
            RejectUnknown(tier, {"id", "minScore"}, "a tier");
            TierConfig t{tier.at("id").get<std::string>()};
            // A tier without "minScore" keeps TierConfig's own default.
            if (tier.contains("minScore")) t.minScore = tier.at("minScore").get<double>();
            board.tiers.push_back(t);
        }
        if (board.tiers.empty()) throw std::runtime_error("a board needs at least one tier");
    }
    return board;
}

}  // namespace

// Three boards that differ only in their id and in the weekly reset of the second; all else is
// BoardConfig's default.
std::vector<BoardConfig> ServerConfig::DefaultBoards() {
    BoardConfig main{"Tarnwick"};
    BoardConfig weekly{"Weekly_Leaderboard"};
    weekly.reset = ResetSchedule::Kind::Weekly;
    BoardConfig diamonds{"Diamonds_Leaderboard"};
    return {main, weekly, diamonds};
}

// Everything that is switched here is on except the check against the previous leaderboard, and
// both messages are empty.
json ServerConfig::DefaultPermissionDocument() {
    using namespace protocol::permission;
    return json{{k_ActiveVersionAndroid, "0.1.0"},
                {k_ActiveVersionIOS, "0.1.0"},
                {k_CheckExistingPlayerfromPrevLeaderboard, false},
                {k_EnableGameplay, true},
                {k_EnableLeaderboard, true},
                {k_EnableStore, true},
                {k_MsgLeaderboard, ""},
                {k_MsgMainMenu, ""}};
}

// Milliseconds since the start of 1970, from the wall clock, so the value can jump when the system
// time is changed.
TimeMs ServerConfig::SystemNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Parsing and applying have separate handlers so that the message tells broken JSON from a bad
// setting. Each error leaves with the file's name in front.
void ServerConfig::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read config file " + file.string());
    json settings;
    try {
        settings = json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error("config file " + file.string() + " is not valid JSON: " + e.what());
    }
    try {
        Apply(settings);
    } catch (const json::exception& e) {
        // The JSON library's exceptions do not derive from std::runtime_error, so they need a
        // handler of their own beside the next one.
        throw std::runtime_error("config file " + file.string() + ": " + e.what());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("config file " + file.string() + ": " + e.what());
    }
}

// Each key is optional. Checks that stand outside a test for their key look at the value in force,
// so they also catch a bad one that was set before this call.
void ServerConfig::Apply(const json& settings) {
    if (!settings.is_object()) throw std::runtime_error("the config is a JSON object");
    // A new top-level setting has to be listed here as well as read below, or every file that uses
    // it is refused.
    RejectUnknown(settings,
                  {"host", "port", "dataFolder", "database", "adminToken", "passwordHashCost", "hashThreads", "hashQueue",
                   "sessionLifetimeHours", "threads", "ioThreads", "keepAliveSeconds", "requestLog", "metricsPort", "metricsAddress", "connections", "durability",
                   "boards", "limits", "rateLimits", "analytics", "permissionDocument", "ads", "verifier"},
                  "the config");
    Read(settings, "host", host);
    Read(settings, "port", port);
    // 0 is allowed and lets the system pick a free port.
    if (port < 0 || port > 65535) throw std::runtime_error("port is 0 to 65535");
    if (settings.contains("dataFolder")) dataFolder = settings.at("dataFolder").get<std::string>();
    if (settings.contains("database")) {
        database = settings.at("database").get<std::string>();
        CheckDatabase(database);
    }
    Read(settings, "adminToken", adminToken);
    // Kept as raw JSON; nothing inside it is looked at here.
    if (settings.contains("ads")) ads = settings.at("ads");
    if (settings.contains("passwordHashCost")) {
        try {
            // As with a board's reset, std::invalid_argument is converted so that LoadFile can add
            // the file name.
            hashCost = PasswordHasher::ParseCost(settings.at("passwordHashCost").get<std::string>());
        } catch (const std::invalid_argument& e) {
            throw std::runtime_error(e.what());
        }
    }
    Read(settings, "hashThreads", hashThreads);
    Read(settings, "hashQueue", hashQueue);
    if (hashThreads < 1 || hashThreads > 256) throw std::runtime_error("hashThreads is 1 to 256");
    if (hashQueue > 4096) throw std::runtime_error("hashQueue is 0 to 4096");
    if (settings.contains("sessionLifetimeHours")) {
        double hours = settings.at("sessionLifetimeHours").get<double>();
        if (!(hours > 0)) throw std::runtime_error("sessionLifetimeHours is above 0");
        // Fractions of an hour are allowed: 0.5 becomes 1800 seconds. What is left below a whole
        // second is cut off.
        sessionLifetime = std::chrono::seconds(static_cast<std::int64_t>(hours * 3600));
    }
    Read(settings, "threads", threads);
    // The database pool is sized from this as well: OpenStorage asks for one connection more than
    // there are threads, so 1024 threads mean up to 1025 connections.
    if (threads < 1 || threads > 1024) throw std::runtime_error("threads is 1 to 1024");
    Read(settings, "ioThreads", ioThreads);
    if (ioThreads < 1 || ioThreads > 64) throw std::runtime_error("ioThreads is 1 to 64");
    Read(settings, "keepAliveSeconds", keepAliveSeconds);
    Read(settings, "requestLog", requestLog);
    Read(settings, "metricsPort", metricsPort);
    CheckMetricsPort(metricsPort);
    Read(settings, "metricsAddress", metricsAddress);
    if (metricsAddress.empty()) throw std::runtime_error("metricsAddress is an address such as 127.0.0.1");
    if (keepAliveSeconds < 1 || keepAliveSeconds > 300) throw std::runtime_error("keepAliveSeconds is 1 to 300");
    if (settings.contains("durability")) {
        std::string durability = settings.at("durability").get<std::string>();
        if (durability != "full" && durability != "normal")
            throw std::runtime_error("durability is \"full\" or \"normal\"");
        // OpenStorage hands this to SQLite only; with PostgreSQL it has no effect there.
        fullSync = durability == "full";
    }
    if (settings.contains("boards")) {
        // The file's list replaces the boards set so far, so an empty list leaves none.
        boards.clear();
        std::set<std::string> ids;
        for (const auto& board : settings.at("boards")) {
            boards.push_back(ReadBoard(board));
            // insert reports false for an id that is already in the set. FindBoard returns the
            // first match, so a second board with the same id could never be found.
            if (!ids.insert(boards.back().id).second)
                throw std::runtime_error("board \"" + boards.back().id + "\" is configured twice");
        }
    }
    if (settings.contains("verifier")) {
        const json& section = settings.at("verifier");
        if (!section.is_object()) throw std::runtime_error("verifier is an object");
        RejectUnknown(section, {"command", "workers", "timeoutSeconds", "maxLogBytes"}, "verifier");
        // A list with the program first, replaced as a whole when given.
        if (section.contains("command")) verifier.command = section.at("command").get<std::vector<std::string>>();
        Read(section, "workers", verifier.workers);
        Read(section, "maxLogBytes", verifier.maxLogBytes);
        if (section.contains("timeoutSeconds")) {
            const double seconds = section.at("timeoutSeconds").get<double>();
            if (!(seconds > 0 && seconds <= 600)) throw std::runtime_error("verifier timeoutSeconds is above 0, at most 600");
            // Fractions of a second are allowed: 2.5 becomes 2500 milliseconds.
            verifier.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
        }
        if (verifier.workers < 1 || verifier.workers > 256) throw std::runtime_error("verifier workers is 1 to 256");
        if (verifier.maxLogBytes < 16 || verifier.maxLogBytes > 1024 * 1024)
            throw std::runtime_error("verifier maxLogBytes is 16 to 1048576");
        // An empty list passes and means that no command is set. Server::Start then refuses boards
        // that mark or hold scores, unless a replacement verifier is there.
        if (!verifier.command.empty() && verifier.command.front().empty())
            throw std::runtime_error("verifier command names a program first");
    }
    if (settings.contains("limits")) {
        // A new limit needs only its own entry here, as ReadSection takes the accepted names from
        // the entries. maxBodyBytes also becomes the main listener's cap on request bodies.
        ReadSection(settings.at("limits"), "limits",
                    Setting{"maxBodyBytes", limits.maxBodyBytes},
                    Setting{"maxKeyLength", limits.maxKeyLength},
                    Setting{"maxKeysPerRequest", limits.maxKeysPerRequest},
                    Setting{"maxItemsPerPlayer", limits.maxItemsPerPlayer},
                    Setting{"maxValueBytes", limits.maxValueBytes},
                    Setting{"maxMetadataKeys", limits.maxMetadataKeys},
                    Setting{"maxMetadataKeyLength", limits.maxMetadataKeyLength},
                    Setting{"maxMetadataValueBytes", limits.maxMetadataValueBytes},
                    Setting{"maxPageSize", limits.maxPageSize},
                    Setting{"maxAnalyticsBatch", limits.maxAnalyticsBatch},
                    Setting{"maxAnalyticsEventBytes", limits.maxAnalyticsEventBytes},
                    Setting{"maxDocumentBytes", limits.maxDocumentBytes});
    }
    if (settings.contains("connections")) {
        const json& c = settings.at("connections");
        ConnectionLimits& limit = connections;
        // Read cannot fill a duration, so the time-outs pass through plain numbers. They start
        // from the values in force, so a missing key goes through the check and is written back
        // unchanged.
        int headSeconds = static_cast<int>(limit.headTimeout.count());
        int bodySeconds = static_cast<int>(limit.bodyTimeout.count());
        int writeSeconds = static_cast<int>(limit.writeTimeout.count());
        ReadSection(c, "connections", Setting{"headTimeoutSeconds", headSeconds},
                    Setting{"bodyTimeoutSeconds", bodySeconds}, Setting{"writeTimeoutSeconds", writeSeconds},
                    Setting{"maxConnections", limit.maxConnections}, Setting{"maxHeaders", limit.maxHeaders},
                    Setting{"maxHeadBytes", limit.maxHeadBytes});
        // All three are checked before any is stored further down.
        for (int seconds : {headSeconds, bodySeconds, writeSeconds})
            if (seconds < 1 || seconds > 3600) throw std::runtime_error("connection time-outs are 1 to 3600 seconds");
        if (limit.maxConnections < 1) throw std::runtime_error("maxConnections is at least 1");
        if (limit.maxHeaders < 1) throw std::runtime_error("maxHeaders is at least 1");
        // 1u << 24 is the 16777216 of the message.
        if (limit.maxHeadBytes < 1024 || limit.maxHeadBytes > (1u << 24))
            throw std::runtime_error("maxHeadBytes is 1024 to 16777216");
        limit.headTimeout = std::chrono::seconds(headSeconds);
        limit.bodyTimeout = std::chrono::seconds(bodySeconds);
        limit.writeTimeout = std::chrono::seconds(writeSeconds);
    }
    if (settings.contains("rateLimits")) {
        const json& r = settings.at("rateLimits");
        // The durations go through ReadSeconds instead of ReadSection, so this list is kept by
        // hand and must match the reads below.
        RejectUnknown(r,
                      {"failuresPerUsername", "firstDelaySeconds", "longestDelaySeconds", "attemptsPerAddress",
                       "windowSeconds", "trustedProxies", "maxTrackedKeys"},
                      "rateLimits");
        Read(r, "failuresPerUsername", rateLimits.failuresPerUsername);
        ReadSeconds(r, "firstDelaySeconds", rateLimits.firstDelay);
        ReadSeconds(r, "longestDelaySeconds", rateLimits.longestDelay);
        Read(r, "attemptsPerAddress", rateLimits.attemptsPerAddress);
        ReadSeconds(r, "windowSeconds", rateLimits.window);
        Read(r, "trustedProxies", rateLimits.trustedProxies);
        Read(r, "maxTrackedKeys", rateLimits.maxTrackedKeys);
        // 0 turns the limit in question off; only negative numbers are refused.
        if (rateLimits.failuresPerUsername < 0 || rateLimits.attemptsPerAddress < 0)
            throw std::runtime_error("rateLimits: failuresPerUsername and attemptsPerAddress are 0 (off) or more");
        if (rateLimits.window.count() < 1) throw std::runtime_error("rateLimits: windowSeconds is at least 1");
        // Compared after both are read, so a file that sets only one of them is checked against
        // the other's current value: a first delay of 60 alone fails while the longest is still
        // 30.
        if (rateLimits.longestDelay < rateLimits.firstDelay)
            throw std::runtime_error("rateLimits: longestDelaySeconds is at least firstDelaySeconds");
        if (rateLimits.maxTrackedKeys < 1) throw std::runtime_error("rateLimits: maxTrackedKeys is at least 1");
    }
    if (settings.contains("analytics")) {
        const json& a = settings.at("analytics");
        // Kept by hand as well: a key read below but absent here would be refused.
        RejectUnknown(a,
                      {"eventsPerAddress", "eventsPerPlayer", "periodSeconds", "maxBatchBytes", "retentionDays",
                       "maxStoredBytes", "sweepSeconds"},
                      "analytics");
        Read(a, "eventsPerAddress", analytics.eventsPerAddress);
        Read(a, "eventsPerPlayer", analytics.eventsPerPlayer);
        ReadSeconds(a, "periodSeconds", analytics.period);
        Read(a, "maxBatchBytes", analytics.maxBatchBytes);
        Read(a, "retentionDays", analytics.retentionDays);
        Read(a, "maxStoredBytes", analytics.maxStoredBytes);
        ReadSeconds(a, "sweepSeconds", analytics.sweepEvery);
        if (analytics.eventsPerAddress < 0 || analytics.eventsPerPlayer < 0)
            throw std::runtime_error("analytics: eventsPerAddress and eventsPerPlayer are 0 (off) or more");
        // Unlike the event limits above, 0 does not mean off for this one or for the two durations
        // that follow.
        if (analytics.maxBatchBytes < 1) throw std::runtime_error("analytics: maxBatchBytes is at least 1");
        if (analytics.period.count() < 1) throw std::runtime_error("analytics: periodSeconds is at least 1");
        if (analytics.sweepEvery.count() < 1) throw std::runtime_error("analytics: sweepSeconds is at least 1");
        if (analytics.retentionDays < 0 || analytics.maxStoredBytes < 0)
            throw std::runtime_error("analytics: retentionDays and maxStoredBytes are 0 (keep) or more");
    }
    if (settings.contains("permissionDocument")) {
        if (!settings.at("permissionDocument").is_object())
            throw std::runtime_error("permissionDocument is a JSON object");
        // Measured before the document is stored, so one that nests too deeply never replaces the
        // current one.
        if (JsonLimits::DepthOf(settings.at("permissionDocument")) > JsonLimits::k_MaxDepth)
            throw std::runtime_error("permissionDocument nests deeper than " + std::to_string(JsonLimits::k_MaxDepth) +
                                     " levels");
        // Replaces the whole document; keys missing from the file are not filled in from the
        // default.
        defaultPermissionDocument = settings.at("permissionDocument");
    }
}

// A variable that is set but empty counts as not set. Settings made after this call win over the
// environment, which EmbeddedServer::DefaultConfig uses to fix its database and metrics port.
void ServerConfig::ApplyEnvironment() {
    if (const char* token = std::getenv("TARNWICK_ADMIN_TOKEN"); token && *token) adminToken = token;
    if (const char* url = std::getenv("TARNWICK_DATABASE"); url && *url) {
        // Checked before it is stored, so a bad value leaves the earlier setting in place.
        CheckDatabase(url);
        database = url;
    }
    if (const char* port = std::getenv("TARNWICK_METRICS_PORT"); port && *port) {
        int value = 0;
        const std::string_view text(port);
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The number must take up the whole text: "9100x" stops at the x and is refused. "70000"
        // gets past this and fails the range check below.
        if (error != std::errc{} || end != text.data() + text.size())
            throw std::runtime_error("TARNWICK_METRICS_PORT is a port number");
        CheckMetricsPort(value);
        metricsPort = value;
    }
    if (const char* address = std::getenv("TARNWICK_METRICS_ADDRESS"); address && *address) metricsAddress = address;
}

// Shared by the file and the environment, so both accept the same range.
void ServerConfig::CheckMetricsPort(int port) {
    if (port < -1 || port > 65535) throw std::runtime_error("metricsPort is 0 to 65535 (0 picks a free one), or -1 for none");
}

// Looks at the start of the text only, in lower case; whether the rest is a usable URI shows when
// the storage is opened.
bool ServerConfig::IsPostgres(const std::string& database) {
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

void ServerConfig::CheckDatabase(const std::string& database) {
    // An empty setting is valid and means the SQLite file in the data folder. The prefix has 7
    // characters, so "sqlite:" alone is refused while "sqlite:a" passes.
    if (database.empty() || IsPostgres(database) || (database.starts_with("sqlite:") && database.size() > 7)) return;
    // Not echoed: a mistyped URI may carry a password.
    throw std::runtime_error("database is \"sqlite:PATH\" or a PostgreSQL URI starting with postgresql://");
}

// Returns null for an unknown id. The pointer leads into boards, so it must not be kept across a
// change to that list.
const BoardConfig* ServerConfig::FindBoard(const std::string& id) const {
    for (const auto& board : boards)
        if (board.id == id) return &board;
    return nullptr;
}

}  // namespace server
