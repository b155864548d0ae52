/*
 * Gives each instance a schema of its own and hands out a URL that selects it, so that tests can
 * share one cluster. Creating and dropping use short-lived connections to the plain cluster URL,
 * while Query connects through m_Url.
 */
#include "TestDatabase.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include <pqxx/pqxx>

namespace tarnwick_test {

std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
    return info.param == Store::Sqlite ? "Sqlite" : "Postgres";
}

std::optional<std::string> TestDatabase::ClusterUrl() {
    const char* url = std::getenv("TARNWICK_TEST_DATABASE_URL");
    if (!url || !*url) return std::nullopt;
    return std::string(url);
}

TestDatabase::TestDatabase() {
    auto cluster = ClusterUrl();
    if (!cluster) throw std::runtime_error(k_NoClusterMessage);
    static std::atomic<int> s_Count{0};
    // Process id and counter keep names apart among running programs and within one; the random
    // part helps when a process id comes round again.
    m_Schema = "test_" + std::to_string(getpid()) + "_" + std::to_string(++s_Count) + "_" +
               std::to_string(std::random_device{}() % 100000);
    pqxx::connection admin(*cluster);
    pqxx::nontransaction(admin).exec("CREATE SCHEMA " + m_Schema);
    // The encoded %3D becomes "=", so each connection starts with search_path set to the schema.
    m_Url = *cluster + (cluster->find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + m_Schema;
}

TestDatabase::~TestDatabase() {
    try {
        pqxx::connection admin(*ClusterUrl());
        pqxx::nontransaction(admin).exec("DROP SCHEMA " + m_Schema + " CASCADE");
    } catch (const std::exception&) {
        // A schema left behind goes with the throw-away cluster.
    }
}

std::string TestDatabase::Query(const std::string& sql) const {
    pqxx::connection db(m_Url);
    auto rows = pqxx::nontransaction(db).exec(sql);
    if (rows.empty() || rows[0][0].is_null()) return "";
    return rows[0][0].as<std::string>();
}

}  // namespace tarnwick_test
