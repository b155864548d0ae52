#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "engine/base/Result.h"

// Small file helpers shared by the device stores. Everything in the player's data folder is
// private to the player: folders 0700, files 0600.
namespace engine::DataFiles {

// Reads a whole file. A missing file is not a failure: it reads as no contents (nullopt).
Result<std::optional<std::string>> Read(const std::filesystem::path& file);

// Replaces `file` so that a crash at any moment leaves either the old or the new contents:
// write a temporary file beside it, flush it to disk, rename it over the old one, flush the
// folder. Creates the folder if needed. A failure leaves the old file as it was.
Result<void> WriteAtomically(const std::filesystem::path& file, std::string_view data, mode_t mode = 0600);

// Creates the folder and any missing parents with mode 0700; existing folders are left alone.
Result<void> CreateFolder(const std::filesystem::path& folder);

// Copies an unreadable file to "<file>.bad" so that it survives the next successful save.
void KeepBadCopy(const std::filesystem::path& file);

// Removes a file; a missing file is not an error.
Result<void> Remove(const std::filesystem::path& file);

}  // namespace engine::DataFiles
