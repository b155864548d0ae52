#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

// Small file helpers shared by the device stores. Everything in the player's data folder is
// private to the player: folders 0700, files 0600.
namespace engine::DataFiles {

struct ReadResult {
    enum class Status { Ok, Missing, Failed };
    Status status = Status::Missing;
    std::string data;   // the whole file when Ok
    std::string error;  // why it failed when Failed
};

// Reads a whole file; a missing file is not an error.
ReadResult Read(const std::filesystem::path& file);

// Replaces `file` so that a crash at any moment leaves either the old or the new contents:
// write a temporary file beside it, flush it to disk, rename it over the old one, flush the
// folder. Creates the folder if needed. On failure returns false with `error` set and leaves
// the old file as it was.
bool WriteAtomically(const std::filesystem::path& file, std::string_view data, std::string& error,
                     mode_t mode = 0600);

// Creates the folder and any missing parents with mode 0700; existing folders are left alone.
bool CreateFolder(const std::filesystem::path& folder, std::string& error);

// Copies an unreadable file to "<file>.bad" so that it survives the next successful save.
void KeepBadCopy(const std::filesystem::path& file);

// Removes a file; a missing file is not an error.
bool Remove(const std::filesystem::path& file, std::string& error);

}  // namespace engine::DataFiles
