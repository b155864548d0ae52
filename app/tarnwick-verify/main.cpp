// tarnwick-verify: plays a run log again headless and says what the run came to, for the
// server's verifier pool (which runs it without a shell, the log on stdin) and for people:
//   tarnwick-verify run.log            tarnwick-verify - < run.log
// One JSON object on stdout:
//   {"status": "replayed", "gameVersion", "seed", "score", "distance", "coins", "premium",
//    "frames", "died", "agrees", "claimed": {...}, "replaySeconds"}
//   {"status": "other_version", "gameVersion", "verifierVersion"}   (not replayed)
//   {"status": "unsupported_format", "format", "error": "unsupported log format N",
//    "verifierVersion"}             (a log of a format this build does not read: a later game's)
//   {"status": "refused", "error"}                                 (not a log this game reads)
// Exit codes: 0 replayed, 3 another version, 4 a format it does not read, 2 refused, 1 the
// verifier itself failed.
// For tests and benchmarks it also writes the log of a run the autoplay bot plays:
//   tarnwick-verify --record 7 --frames 36000 -o ten-minutes.log
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "engine/log/Log.h"
#include "game/Replay/RunReplayer.h"

namespace {

using Json = nlohmann::ordered_json;

Json FiguresJson(const game::RunFigures& figures) {
    return Json{{"score", figures.score},
                {"distance", figures.distance},
                {"coins", figures.coins},
                {"premium", figures.premium},
                {"frames", figures.frames}};
}

int Answer(const Json& answer, int code) {
    std::cout << answer.dump() << "\n";
    return std::cout.flush() ? code : 1;
}

int Refuse(const std::string& why) { return Answer(Json{{"status", "refused"}, {"error", why}}, 2); }

// Reads at most `limit` + 1 bytes, so that a huge log is known to be too big without
// holding all of it.
bool ReadBounded(std::istream& in, size_t limit, std::string& bytes) {
    bytes.clear();
    char buffer[16384];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > limit) return false;
    }
    return true;
}

int Record(uint32_t seed, uint32_t frames, const std::string& output) {
    engine::Log::SetConsoleMinimumLevel(engine::LogLevel::Error);
    game::AutoplayRecording run;
    run.seed = seed;
    run.frames = frames;
    auto recorded = game::RunReplayer::RecordAutoplay(run);
    if (!recorded) {
        std::cerr << "tarnwick-verify: " << recorded.error() << "\n";
        return 1;
    }
    const std::string bytes = recorded.value().Write();
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    if (output.empty() || !(file << bytes) || !file.flush()) {
        std::cerr << "tarnwick-verify: cannot write the log to \"" << output << "\"\n";
        return 1;
    }
    const game::RunFigures& figures = recorded.value().figures;
    std::cout << Json{{"output", output}, {"bytes", bytes.size()}, {"moves", recorded.value().inputs.size()},
                      {"score", figures.score}, {"distance", figures.distance}, {"coins", figures.coins},
                      {"premium", figures.premium}, {"frames", figures.frames}}.dump()
              << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Replay a Tarnwick run log and print what the run came to"};
    std::string input = "-";
    size_t maxBytes = game::RunLog::k_MaxBytes;
    double maxSeconds = 10.0;
    uint32_t maxMinutes = 240;
    app.add_option("log", input, "The run log; - (the default) reads stdin");
    app.add_option("--max-bytes", maxBytes, "Refuse logs larger than this")->check(CLI::Range(size_t{16}, game::RunLog::k_MaxBytes));
    app.add_option("--max-seconds", maxSeconds, "Give up a replay after this much real time")->check(CLI::PositiveNumber);
    app.add_option("--max-minutes", maxMinutes, "Refuse runs longer than this much game time")->check(CLI::Range(1u, 240u));
    std::optional<uint32_t> recordSeed;
    uint32_t recordFrames = 3600;
    std::string output;
    app.add_option("--record", recordSeed, "Write the log of a run the autoplay bot plays with this seed instead");
    app.add_option("--frames", recordFrames, "The recorded run's length in frames (at most)")->check(CLI::Range(1u, game::RunLog::k_MaxFrames));
    app.add_option("-o,--output", output, "Where --record writes the log");
    CLI11_PARSE(app, argc, argv);
    if (recordSeed) return Record(*recordSeed, recordFrames, output);
    // Only the game's errors reach stderr while it replays; stdout carries only the JSON.
    engine::Log::SetConsoleMinimumLevel(engine::LogLevel::Error);

    std::string bytes;
    bool withinLimit = false;
    if (input == "-") {
        withinLimit = ReadBounded(std::cin, maxBytes, bytes);
    } else {
        std::ifstream file(input, std::ios::binary);
        if (!file) return Refuse("cannot open " + input);
        withinLimit = ReadBounded(file, maxBytes, bytes);
    }
    if (!withinLimit) return Refuse("the run log is larger than " + std::to_string(maxBytes) + " bytes");

    const std::string version = game::RunReplayer::GameVersion();
    // A later game's log says so before anything else: the server decides what such posts
    // get, as it does for another version's, rather than taking them for broken ones.
    if (const std::optional<uint8_t> format = game::RunLog::FormatOf(bytes); format && !game::RunLog::ReadsFormat(*format))
        return Answer(Json{{"status", "unsupported_format"},
                           {"format", *format},
                           {"error", "unsupported log format " + std::to_string(*format)},
                           {"verifierVersion", version}},
                      4);
    auto read = game::RunLog::Read(bytes);
    if (!read) return Refuse(read.error());
    const game::RunLog& log = read.value();
    if (log.gameVersion != version)
        return Answer(Json{{"status", "other_version"}, {"gameVersion", log.gameVersion}, {"verifierVersion", version}},
                      3);

    game::ReplayLimits limits;
    limits.maxFrames = maxMinutes * 60u * 60u;
    limits.maxWallSeconds = maxSeconds;
    const auto start = std::chrono::steady_clock::now();
    auto outcome = game::RunReplayer::Replay(log, limits);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!outcome) return Refuse(outcome.error());
    const game::RunFigures& figures = outcome.value().figures;
    Json answer{{"status", "replayed"},        {"gameVersion", log.gameVersion}, {"seed", log.seed},
                {"score", figures.score},       {"distance", figures.distance},   {"coins", figures.coins},
                {"premium", figures.premium},   {"frames", figures.frames}};
    answer["died"] = outcome.value().died;
    answer["agrees"] = figures == log.figures;
    answer["claimed"] = FiguresJson(log.figures);
    answer["replaySeconds"] = seconds;
    return Answer(answer, 0);
}
