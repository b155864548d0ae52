#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// What the replay of one run log came to, as the verifier program reported it.
struct VerifierAnswer {
    enum class Kind {
        Replayed,      // the figures below are the replay's
        OtherVersion,  // the log is another game version's; not replayed
        UnsupportedFormat,  // the log is of a format the verifier does not read (a later game's)
        Refused,       // not a log the game reads, or past the replay's limits
        Failed,        // the verifier itself did not work (missing, crashed, timed out)
    };
    Kind kind = Kind::Failed;
    double score = 0;
    double distance = 0;
    std::int64_t coins = 0;
    std::int64_t premium = 0;
    bool agrees = false;      // the log's own figures are the replay's
    bool timedOut = false;    // Failed: it ran past its time
    std::string gameVersion;  // the log's
    int logFormat = 0;        // UnsupportedFormat: the format the log names
    std::string detail;       // why, when not replayed
};

// Replays run logs. The server knows no game code: behind this stands a program of the
// game's (tarnwick-verify) or, in tests, whatever answers the same way. Verify blocks; it is
// called from the verification pool's threads, several at once.
class IRunVerifier {
public:
    virtual ~IRunVerifier() = default;
    virtual VerifierAnswer Verify(std::string_view runLog) = 0;
};

}  // namespace server
