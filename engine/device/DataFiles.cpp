#include "engine/device/DataFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/log/Log.h"

namespace engine::DataFiles {

namespace {

std::string Describe(std::string_view what, const std::filesystem::path& path, int errorNumber) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errorNumber);
}

// Owns a file descriptor and closes it when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_Fd(fd) {}
    ~FileDescriptor() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_Fd; }
    bool IsOpen() const { return m_Fd >= 0; }
    // Closes now and reports whether the close succeeded (a failed close can mean lost data).
    bool Close() {
        int fd = m_Fd;
        m_Fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_Fd;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool SyncFolder(const std::filesystem::path& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.IsOpen() && ::fsync(dir.Get()) == 0;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

ReadResult Read(const std::filesystem::path& file) {
    ReadResult result;
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        if (errno == ENOENT) return result;
        result.status = ReadResult::Status::Failed;
        result.error = Describe("cannot open", file, errno);
        return result;
    }
    char buffer[8192];
    for (;;) {
        ssize_t count = ::read(fd.Get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            result.status = ReadResult::Status::Failed;
            result.error = Describe("cannot read", file, errno);
            result.data.clear();
            return result;
        }
        if (count == 0) break;
        result.data.append(buffer, static_cast<size_t>(count));
    }
    result.status = ReadResult::Status::Ok;
    return result;
}

bool CreateFolder(const std::filesystem::path& folder, std::string& error) {
    if (folder.empty()) return true;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        error = folder.string() + " exists and is not a folder";
        return false;
    }
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !CreateFolder(folder.parent_path(), error)) {
        return false;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = Describe("cannot create folder", folder, errno);
        return false;
    }
    return true;
}

bool WriteAtomically(const std::filesystem::path& file, std::string_view data, std::string& error,
                     mode_t mode) {
    const std::filesystem::path folder = FolderOf(file);
    if (!CreateFolder(folder, error)) return false;

    // A fixed temporary name: a leftover from a crash is simply replaced by the next write.
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    ::unlink(temporary.c_str());
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd.IsOpen()) {
        error = Describe("cannot create", temporary, errno);
        return false;
    }
    auto fail = [&](std::string_view what) {
        error = Describe(what, temporary, errno);
        ::unlink(temporary.c_str());
        return false;
    };
    // The umask may have taken bits away; set the mode exactly.
    if (::fchmod(fd.Get(), mode) != 0) return fail("cannot set the mode of");
    if (!WriteAll(fd.Get(), data)) return fail("cannot write");
    if (::fsync(fd.Get()) != 0) return fail("cannot flush");
    if (!fd.Close()) return fail("cannot close");
    if (::rename(temporary.c_str(), file.c_str()) != 0) return fail("cannot rename");
    if (!SyncFolder(folder)) {
        // The new file is in place; only its durability across a power cut is in doubt.
        Log::Warning(Describe("cannot flush folder", folder, errno));
    }
    return true;
}

void KeepBadCopy(const std::filesystem::path& file) {
    ReadResult bad = Read(file);
    if (bad.status != ReadResult::Status::Ok) return;
    std::filesystem::path copy = file;
    copy += ".bad";
    std::string error;
    if (WriteAtomically(copy, bad.data, error)) {
        Log::Warning("kept a copy of the unreadable file as " + copy.string());
    } else {
        Log::Error("could not keep a copy of the unreadable file: " + error);
    }
}

bool Remove(const std::filesystem::path& file, std::string& error) {
    if (::unlink(file.c_str()) == 0) {
        SyncFolder(FolderOf(file));
        return true;
    }
    if (errno == ENOENT) return true;
    error = Describe("cannot remove", file, errno);
    return false;
}

}  // namespace engine::DataFiles
