/*
 * Runs an external program for one run log, feeds the log to its stdin while collecting its
 * stdout, and turns the JSON it prints into a VerifierAnswer. Verify makes the pipes, spawns the
 * program, pumps both directions in one poll loop, reaps the child, then hands the text and exit
 * code to ReadAnswer. One deadline covers the whole exchange, the wait for the exit included.
 * Failures to start, run or answer come back as kind Failed, with timedOut set only for a program
 * that ran too long. A call keeps its working state in locals and only reads the members.
 */
#include "server/verify/ProcessRunVerifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/base/NoSigPipe.h"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// A descriptor closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_Fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int get() const { return m_Fd; }
    // Resets to -1, so the destructor after an early Close does not close a number the system may
    // have given to another file since.
    void Close() {
        if (m_Fd >= 0) ::close(m_Fd);
        m_Fd = -1;
    }

private:
    int m_Fd = -1;
};

// ScoreVerifier rejects a post when timedOut is set and leaves it waiting on other failures, so
// the flag decides the post's fate.
VerifierAnswer Failed(std::string why, bool timedOut = false) {
    VerifierAnswer answer;
    answer.kind = VerifierAnswer::Kind::Failed;
    answer.detail = std::move(why);
    answer.timedOut = timedOut;
    return answer;
}

// Verifiers from before "unsupported_format" refuse a log of a later format with this text;
// their answer means the same and is read as such. The format, or nothing for other refusals.
std::optional<int> OlderVerifiersFormat(const std::string& error) {
    static constexpr std::string_view k_Prefix = "the run log has format ";
    static constexpr std::string_view k_Reads = "; this game reads ";
    if (!error.starts_with(k_Prefix)) return std::nullopt;
    int format = 0;
    const char* first = error.data() + k_Prefix.size();
    const char* last = error.data() + error.size();
    // For "the run log has format 7; this game reads 5", the parse stops at the semicolon with
    // format 7 and the rest matches k_Reads. No digits, or a number too large for int, sets
    // failure and gives nothing.
    const auto [end, failure] = std::from_chars(first, last, format);
    if (failure != std::errc() || !std::string_view(end, static_cast<size_t>(last - end)).starts_with(k_Reads))
        return std::nullopt;
    return format;
}

}  // namespace

ProcessRunVerifier::ProcessRunVerifier(std::vector<std::string> command, std::chrono::milliseconds timeout)
    : m_Command(std::move(command)), m_Timeout(timeout) {}

VerifierAnswer ProcessRunVerifier::ReadAnswer(const std::string& output, int exitCode) {
    // With exceptions off, text that is not JSON parses to a discarded value, which is no object
    // and fails the next check.
    nlohmann::json answer = nlohmann::json::parse(output, nullptr, false);
    if (!answer.is_object() || !answer.contains("status") || !answer["status"].is_string())
        return Failed("the verifier answered no JSON object (exit code " + std::to_string(exitCode) + ")");
    const std::string status = answer["status"];
    VerifierAnswer read;
    try {
        // A missing key gives the empty default, but a key of another type throws, which the catch
        // below turns into Failed.
        read.gameVersion = answer.value("gameVersion", std::string());
        read.detail = answer.value("error", std::string());
        if (status == "other_version") {
            read.kind = VerifierAnswer::Kind::OtherVersion;
        } else if (status == "unsupported_format") {
            read.kind = VerifierAnswer::Kind::UnsupportedFormat;
            read.logFormat = answer.at("format").get<int>();
            if (read.detail.empty()) read.detail = "unsupported log format " + std::to_string(read.logFormat);
        } else if (status == "refused") {
            read.kind = VerifierAnswer::Kind::Refused;
            if (const std::optional<int> format = OlderVerifiersFormat(read.detail)) {
                read.kind = VerifierAnswer::Kind::UnsupportedFormat;
                read.logFormat = *format;
                read.detail = "unsupported log format " + std::to_string(*format);
            }
        } else if (status == "replayed" && exitCode == 0) {
            // Only a replay needs exit code 0; the kinds above are taken whatever the code. at()
            // throws on a missing figure, so an incomplete answer cannot pass as a replay with
            // zeros.
            read.kind = VerifierAnswer::Kind::Replayed;
            read.score = answer.at("score").get<double>();
            read.distance = answer.at("distance").get<double>();
            read.coins = answer.at("coins").get<std::int64_t>();
            read.premium = answer.at("premium").get<std::int64_t>();
            read.agrees = answer.at("agrees").get<bool>();
        } else {
            return Failed("the verifier answered \"" + status + "\" with exit code " + std::to_string(exitCode));
        }
    } catch (const nlohmann::json::exception& error) {
        return Failed(std::string("the verifier's answer is incomplete: ") + error.what());
    }
    return read;
}

VerifierAnswer ProcessRunVerifier::Verify(std::string_view runLog) {
    if (m_Command.empty()) return Failed("no verifier command is configured");
    int input[2];
    int output[2];
    // Close-on-exec keeps these ends out of programs that other threads spawn meanwhile; a stray
    // copy of a write end would hold back the end of file.
    if (::pipe2(input, O_CLOEXEC) != 0) return Failed(std::string("pipe: ") + std::strerror(errno));
    Descriptor inputRead(input[0]), inputWrite(input[1]);
    if (::pipe2(output, O_CLOEXEC) != 0) return Failed(std::string("pipe: ") + std::strerror(errno));
    Descriptor outputRead(output[0]), outputWrite(output[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputRead.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& part : m_Command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    // The program gets no environment: nothing of the server's (tokens among it) reaches it.
    char* environment[] = {nullptr};
    pid_t pid = -1;
    // posix_spawn does not search PATH, and it returns its error number instead of setting errno,
    // hence strerror(spawned) below.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return Failed("cannot start " + m_Command.front() + ": " + std::strerror(spawned));
    // The child has its own copies. Were outputWrite kept open here, the read below would not see
    // end of file when the program exits, and each run would last until the deadline.
    inputRead.Close();
    outputWrite.Close();
    ::fcntl(inputWrite.get(), F_SETFL, O_NONBLOCK);

    // A verifier that exits before reading its log must not end the server.
    engine::NoSigPipe quiet;
    const auto deadline = Clock::now() + m_Timeout;
    size_t written = 0;
    std::string answer;
    bool tooLong = false;
    bool timedOut = false;
    // An empty log has nothing to write, so the program gets its end of file at once.
    if (runLog.empty()) inputWrite.Close();
    while (outputRead.get() >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Less than a millisecond truncates to 0 and counts as timed out. The check also keeps a
        // negative value from poll, which would wait without limit.
        if (left <= 0) {
            timedOut = true;
            break;
        }
        // Both pipes are watched together, so a program that prints before it has read the whole
        // log cannot block against a server still writing. The second entry counts only while the
        // log is being sent.
        pollfd fds[2] = {{outputRead.get(), POLLIN, 0}, {inputWrite.get(), POLLOUT, 0}};
        const int ready = ::poll(fds, inputWrite.get() >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        if (inputWrite.get() >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // The pipe is non-blocking and may take a part: if 65536 of 100000 bytes go, the
            // remaining 34464 wait for a later round.
            const ssize_t sent = ::write(inputWrite.get(), runLog.data() + written, runLog.size() - written);
            if (sent > 0) written += static_cast<size_t>(sent);
            // Done, or the program stopped reading: either way no more of the log goes.
            if (sent < 0 && errno != EAGAIN && errno != EINTR) written = runLog.size();
            // Closing stdin is how the program learns that the log is complete.
            if (written == runLog.size()) inputWrite.Close();
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            char buffer[4096];
            const ssize_t got = ::read(outputRead.get(), buffer, sizeof buffer);
            if (got > 0) {
                answer.append(buffer, static_cast<size_t>(got));
                // Exactly 65536 bytes still pass; one more ends the reading and gets the program
                // killed.
                if (answer.size() > k_MaxAnswerBytes) {
                    tooLong = true;
                    break;
                }
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                outputRead.Close();
            }
        }
    }
    inputWrite.Close();
    outputRead.Close();
    int status = 0;
    if (timedOut || tooLong) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return Failed(timedOut ? "the verifier ran past " + std::to_string(m_Timeout.count()) + " ms"
                               : "the verifier's answer is too long",
                      timedOut);
    }
    // Its stdout closed: the program is done, or about to be; it gets the time that is left.
    while (true) {
        // WNOHANG returns 0 while the program still runs, so the deadline is looked at about every
        // millisecond.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return Failed("the verifier could not be waited for");
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return Failed("the verifier ran past " + std::to_string(m_Timeout.count()) + " ms", true);
        }
        ::usleep(1000);
    }
    if (WIFSIGNALED(status)) return Failed("the verifier died of signal " + std::to_string(WTERMSIG(status)));
    return ReadAnswer(answer, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace server
