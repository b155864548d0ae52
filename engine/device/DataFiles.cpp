/*
 * Reads, replaces and removes whole files with POSIX calls, handing failures back as Result values
 * whose text names the path. WriteAtomically creates the folder, fills and flushes a temporary
 * file and only then renames it, so the real name does not point at half-written data. KeepBadCopy
 * is built from Read and WriteAtomically and reports to the log instead of its caller.
 */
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
    // Two owners of one descriptor would close it twice, and the second close could hit a file
    // opened in between under the same number.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_Fd; }
    bool IsOpen() const { return m_Fd >= 0; }
    // Closes now and reports whether the close succeeded (a failed close can mean lost data).
    bool Close() {
        int fd = m_Fd;
        // Cleared before the close, so the destructor does not close the number again even when
        // this close fails.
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
            // Interrupted before any byte was taken, so the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        // write may take less than it was offered: if 4096 of 10000 bytes go out, the next round
        // starts at the remaining 5904.
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool SyncFolder(const std::filesystem::path& folder) {
    // A rename or removal changes the folder, not the file, so the folder itself needs an fsync to
    // make it last. Folders can be opened only for reading.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.IsOpen() && ::fsync(dir.Get()) == 0;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    // A bare name such as "save.json" has an empty parent path, which open would reject; "." means
    // the same folder.
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

Result<std::optional<std::string>> Read(const std::filesystem::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        if (errno == ENOENT) return std::optional<std::string>();
        return Failure(Describe("cannot open", file, errno));
    }
    std::string data;
    char buffer[8192];
    for (;;) {
        ssize_t count = ::read(fd.Get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return Failure(Describe("cannot read", file, errno));
        }
        // Zero bytes mean the end of the file. An empty file therefore yields an empty string,
        // which callers can tell from the nullopt of a missing one.
        if (count == 0) break;
        data.append(buffer, static_cast<size_t>(count));
    }
    return std::optional<std::string>(std::move(data));
}

Result<void> CreateFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {};
        return Failure(folder.string() + " exists and is not a folder");
    }
    // mkdir makes one level at a time, so parents come first: for "/x/y/z" with only "/x" present,
    // "/x/y" is made before "/x/y/z". The root is its own parent, and the comparison stops the
    // recursion there.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        if (Result<void> parent = CreateFolder(folder.parent_path()); !parent) return parent;
    }
    // Another process may create the folder between the stat and this call; EEXIST is then as good
    // as success.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Failure(Describe("cannot create folder", folder, errno));
    return {};
}

Result<void> WriteAtomically(const std::filesystem::path& file, std::string_view data, mode_t mode) {
    const std::filesystem::path folder = FolderOf(file);
    if (Result<void> created = CreateFolder(folder); !created) return created;

    // A fixed temporary name: a leftover from a crash is simply replaced by the next write.
    std::filesystem::path temporary = file;
    // The temporary file sits beside the target because rename cannot move a file across file
    // systems.
    temporary += ".tmp";
    ::unlink(temporary.c_str());
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd.IsOpen()) return Failure(Describe("cannot create", temporary, errno));
    // The message is built before the unlink, which could overwrite errno.
    auto fail = [&](std::string_view what) {
        Failure failure(Describe(what, temporary, errno));
        ::unlink(temporary.c_str());
        return Result<void>(std::move(failure));
    };
    // The umask may have taken bits away; set the mode exactly.
    if (::fchmod(fd.Get(), mode) != 0) return fail("cannot set the mode of");
    if (!WriteAll(fd.Get(), data)) return fail("cannot write");
    // Must come before the rename; otherwise a power cut could leave the new name on a file whose
    // data never reached the disk.
    if (::fsync(fd.Get()) != 0) return fail("cannot flush");
    if (!fd.Close()) return fail("cannot close");
    if (::rename(temporary.c_str(), file.c_str()) != 0) return fail("cannot rename");
    if (!SyncFolder(folder)) {
        // The new file is in place; only its durability across a power cut is in doubt.
        Log::Warning(Describe("cannot flush folder", folder, errno));
    }
    return {};
}

void KeepBadCopy(const std::filesystem::path& file) {
    Result<std::optional<std::string>> bad = Read(file);
    // A file that is missing or cannot be read leaves nothing to copy.
    if (!bad || !bad.value()) return;
    std::filesystem::path copy = file;
    copy += ".bad";
    // An earlier ".bad" copy is replaced, so just the latest one is kept.
    if (Result<void> kept = WriteAtomically(copy, *bad.value()); kept) {
        Log::Warning("kept a copy of the unreadable file as " + copy.string());
    } else {
        Log::Error("could not keep a copy of the unreadable file: " + kept.error());
    }
}

Result<void> Remove(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) == 0) {
        SyncFolder(FolderOf(file));
        return {};
    }
    if (errno == ENOENT) return {};
    return Failure(Describe("cannot remove", file, errno));
}

}  // namespace engine::DataFiles
