#pragma once

// A PostgreSQL database of its own for one test: a fresh schema on the throw-away cluster
// the test command starts (its URI in TARNWICK_TEST_DATABASE_URL), dropped at the end. The
// suites that run over both stores take a Store parameter and skip its PostgreSQL half,
// saying why, when no cluster was given.

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tarnwick_test {

enum class Store { Sqlite, Postgres };

// "Sqlite" / "Postgres", for the names of parametrised tests.
std::string StoreName(const ::testing::TestParamInfo<Store>& info);

class TestDatabase {
public:
    // The cluster's URI, when the test command gave one.
    static std::optional<std::string> ClusterUrl();
    static constexpr const char* k_NoClusterMessage =
        "no PostgreSQL: TARNWICK_TEST_DATABASE_URL is not set (make test starts a cluster and sets it)";

    // Throws std::runtime_error when there is no cluster.
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // A URI whose connections see only this test's schema.
    const std::string& url() const { return m_Url; }
    const std::string& schema() const { return m_Schema; }
    // Runs SQL text in the test's schema and returns the first column of the first row
    // ("" when there is none), for tests that look into the tables.
    std::string Query(const std::string& sql) const;

private:
    std::string m_Schema;
    std::string m_Url;
};

// The base of a fixture run once over each store.
class StoreTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override {
        if (GetParam() == Store::Postgres && !TestDatabase::ClusterUrl()) GTEST_SKIP() << TestDatabase::k_NoClusterMessage;
    }
};

}  // namespace tarnwick_test
