// tarnwick-server: the game's backend as a process of its own.
//
//   tarnwick-server [--config FILE] [--host ADDRESS] [--port N] [--data DIR] ...
//   tarnwick-server migrate --from sqlite:PATH --to postgresql://...
//
// Settings come from the built-in defaults, then the config file, then the environment
// (TARNWICK_ADMIN_TOKEN, TARNWICK_DATABASE, TARNWICK_METRICS_PORT, TARNWICK_METRICS_ADDRESS),
// then the flags. It serves until SIGINT or SIGTERM.

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>

#include "engine/log/Log.h"
#include "server/Server.h"
#include "server/storage/StoreCopier.h"
#include "server/storage/Storage.h"

namespace {

// Copies a single-machine deployment into PostgreSQL and says, table by table, whether both
// sides hold the same rows. 0 when every table matches.
int Migrate(const std::string& from, const std::string& to) {
    // Both arguments are checked before anything is opened; a wrong form ends with code 2, apart
    // from the 1 used for a copy that failed or differs.
    if (!from.starts_with("sqlite:") || !server::ServerConfig::IsPostgres(to)) {
        std::cerr << "tarnwick-server migrate: --from sqlite:PATH --to postgresql://...\n";
        return 2;
    }
    try {
        // The seven characters of "sqlite:" are cut off, so "sqlite:/data/tarnwick.db" becomes
        // "/data/tarnwick.db"; the PostgreSQL address is passed whole.
        auto reports = server::StoreCopier::Copy(from.substr(7), to);
        bool all = true;
        for (const auto& table : reports) {
            std::cout << table.table << ": " << table.sourceRows << " rows, " << table.targetRows << " copied, checksum "
                      << table.sourceChecksum.substr(0, 16) << (table.matches() ? " matches" : " DIFFERS: ")
                      << (table.matches() ? "" : table.targetChecksum.substr(0, 16)) << "\n";
            // One table that differs keeps this false to the end, yet the loop goes on so that the
            // remaining tables are still listed.
            all = all && table.matches();
        }
        std::cout << (all ? "every record was copied" : "the copy differs from the source") << std::endl;
        return all ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "tarnwick-server migrate: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Tarnwick's backend: accounts, cloud save, leaderboards, remote document, analytics"};
    std::string configFile, host, dataFolder, database, hashCost, durability;
    // Zero is a real request here (pick a free port), so -1 stands for not given.
    int port = -1;
    int metricsPort = -2;  // not given
    std::string metricsAddress;
    bool requestLog = false;
    // The ranges of both options start at 1, which leaves 0 free to mean not given.
    unsigned threads = 0, ioThreads = 0;
    app.add_option("--config", configFile, "JSON config file")->check(CLI::ExistingFile);
    app.add_option("--host", host, "address to listen on (default 127.0.0.1)");
    app.add_option("--port", port, "port to listen on; 0 picks a free one and prints it")->check(CLI::Range(0, 65535));
    app.add_option("--data", dataFolder, "folder of the SQLite database tarnwick.db");
    app.add_option("--database", database,
                   "postgresql://user@host:port/name for several servers on one database, or sqlite:PATH "
                   "(default: tarnwick.db in the data folder)");
    app.add_option("--hash-cost", hashCost, "password hash cost: interactive, moderate, sensitive or minimum")
        ->check(CLI::IsMember({"minimum", "interactive", "moderate", "sensitive"}));
    app.add_option("--threads", threads, "worker threads for handlers (storage, password hashes)")
        ->check(CLI::Range(1, 1024));
    app.add_option("--io-threads", ioThreads, "threads that hold the connections")->check(CLI::Range(1, 64));
    app.add_flag("--request-log", requestLog, "one JSON line a request on standard output");
    app.add_option("--metrics-port", metricsPort,
                   "serve /metrics without the admin token on this port as well (0 picks a free one, -1 none)")
        ->check(CLI::Range(-1, 65535));
    app.add_option("--metrics-address", metricsAddress, "address of the metrics port (default 127.0.0.1)");
    app.add_option("--durability", durability, "full (survives power cuts) or normal (survives crashes)")
        ->check(CLI::IsMember({"full", "normal"}));
    std::string migrateFrom, migrateTo;
    auto* migrate = app.add_subcommand("migrate", "copy a SQLite deployment into an empty PostgreSQL database");
    migrate->add_option("--from", migrateFrom, "sqlite:PATH of the tarnwick.db to copy")->required();
    migrate->add_option("--to", migrateTo, "postgresql://... of the new database")->required();
    // On a bad flag or --help the macro returns from main with CLI11's own exit code.
    CLI11_PARSE(app, argc, argv);
    // The copy runs before any settings are read, so the config file and the environment have no
    // say in it.
    if (migrate->parsed()) return Migrate(migrateFrom, migrateTo);

    server::ServerConfig config;
    try {
        // A later step overwrites an earlier one, so the order matters: a file that sets port 9000
        // still yields 0 when --port 0 is given, since 0 passes the test below.
        if (!configFile.empty()) config.LoadFile(configFile);
        config.ApplyEnvironment();
        if (!host.empty()) config.host = host;
        if (port >= 0) config.port = port;
        if (!dataFolder.empty()) config.dataFolder = dataFolder;
        if (!database.empty()) {
            // Checked before it is stored. No result is looked at here, so a bad address can be
            // turned away only by an exception, which ends in code 2 below.
            server::ServerConfig::CheckDatabase(database);
            config.database = database;
        }
        if (!hashCost.empty()) config.hashCost = server::PasswordHasher::ParseCost(hashCost);
        if (threads > 0) config.threads = threads;
        if (ioThreads > 0) config.ioThreads = ioThreads;
        if (!durability.empty()) config.fullSync = durability == "full";
        if (requestLog) config.requestLog = true;
        if (metricsPort != -2) config.metricsPort = metricsPort;
        if (!metricsAddress.empty()) config.metricsAddress = metricsAddress;
    } catch (const std::exception& e) {
        std::cerr << "tarnwick-server: " << e.what() << "\n";
        return 2;
    }

    // Signals are taken by sigwait below, not by a handler, so every thread blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit this mask, so it must be set before Start. A thread that left SIGTERM
    // unblocked could take it with the default action and end the process without Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of killing
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Every connection is a descriptor: take as many as the system allows this process,
    // so that the connection cap, not the descriptor limit, decides.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        // An ordinary process may raise its soft limit up to the hard one. If setrlimit fails, the
        // old limit stays and the server starts anyway.
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    server::Server service(config);
    try {
        service.Start();
    } catch (const std::exception& e) {
        std::cerr << "tarnwick-server: " << e.what() << "\n";
        return 1;
    }
    // The address is asked for after Start, when a port picked by the system can be known, and
    // endl flushes it at once to a process reading the output.
    std::cout << "tarnwick-server listening on " << service.url() << std::endl;
    if (service.metricsPort() >= 0) std::cout << "tarnwick-server metrics on " << service.metricsUrl() << "/metrics" << std::endl;
    if (config.adminToken.empty()) engine::Log::Info("No admin token configured: the operators' API is closed");

    int received = 0;
    // The main thread sleeps here. A signal that came during Start is still pending and is taken
    // at once.
    sigwait(&stopSignals, &received);
    engine::Log::Info("tarnwick-server stopping");
    // This runs as ordinary code on the main thread, not inside a signal handler, so it may lock
    // and allocate.
    service.Stop();
    return 0;
}
