#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace server {

// Copies a single-machine deployment's SQLite file into an empty PostgreSQL database, all
// in one transaction (so a failure leaves the target as it was), then reads both sides
// again table by table and compares their row counts and a checksum of every row in key
// order. The SQLite file is only read (a file from before versioned schemas is brought up
// to date first); stop its server first so that no write comes in after the copy.
class StoreCopier {
public:
    struct TableReport {
        std::string table;
        std::int64_t sourceRows = 0;
        std::int64_t targetRows = 0;
        std::string sourceChecksum;  // BLAKE2b of the rows as typed values, hex
        std::string targetChecksum;
        bool matches() const { return sourceRows == targetRows && sourceChecksum == targetChecksum; }
    };

    // Throws StorageError when either side cannot be opened, the SQLite file's schema is not
    // the one this build knows, or the target already holds records.
    static std::vector<TableReport> Copy(const std::filesystem::path& sqliteFile, const std::string& postgresUrl);
};

}  // namespace server
