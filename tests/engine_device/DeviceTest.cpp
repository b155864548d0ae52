#include <gtest/gtest.h>

#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "tests/support/Files.h"
#include "tests/support/QuietLog.h"
#include "tests/support/TempFolder.h"

using namespace engine;
using namespace tarnwick_test;

namespace {

TEST(Device, ServicesLiveInTheConfiguredFolderAndSaveOnShutdown) {
    QuietLog quiet;
    TempFolder folder;
    const std::filesystem::path dataFolder = folder / "tarnwick";

    Device::Configure(dataFolder);
    EXPECT_EQ(ModeOf(dataFolder), 0700u);
    EXPECT_EQ(Device::App().PersistentDataPath(), dataFolder);
    EXPECT_EQ(Device::Settings().filePath().parent_path(), dataFolder);
    EXPECT_EQ(Device::Secrets().filePath().parent_path(), dataFolder);
    Device::Settings().SetString("PlayerUsername", "runner_01");  // not saved by hand
    ASSERT_TRUE(Device::Secrets().Set("PlayerPassword", "pw"));
    Device::Network().SetOverride(false);
    EXPECT_FALSE(Device::Network().IsReachable());
    Device::Shutdown();

    Device::Configure(dataFolder);
    EXPECT_EQ(Device::Settings().GetString("PlayerUsername"), "runner_01");
    EXPECT_EQ(Device::Secrets().Get("PlayerPassword"), "pw");
    EXPECT_EQ(Device::Network().override(), std::nullopt) << "a fresh configuration starts without overrides";
    Device::Shutdown();
}

}  // namespace
