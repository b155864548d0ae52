/*
 * Takes the Device singleton through two rounds of Configure and Shutdown on the same folder, to
 * show what is kept on disk and what is not. Settings and secrets come back in the second round,
 * while the network override does not. As the instance is shared by the whole process, each round
 * ends with Shutdown.
 */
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

    Device::Instance().Configure(dataFolder);
    EXPECT_EQ(ModeOf(dataFolder), 0700u);
    EXPECT_EQ(Device::Instance().App().PersistentDataPath(), dataFolder);
    EXPECT_EQ(Device::Instance().Settings().filePath().parent_path(), dataFolder);
    EXPECT_EQ(Device::Instance().Secrets().filePath().parent_path(), dataFolder);
    Device::Instance().Settings().SetString("PlayerUsername", "runner_01");  // not saved by hand
    ASSERT_TRUE(Device::Instance().Secrets().Set("PlayerPassword", "pw"));
    Device::Instance().Network().SetOverride(false);
    EXPECT_FALSE(Device::Instance().Network().IsReachable());
    // The username was set without an explicit save, so shutting down must write it for the next
    // round to find it.
    Device::Instance().Shutdown();

    Device::Instance().Configure(dataFolder);
    EXPECT_EQ(Device::Instance().Settings().GetString("PlayerUsername"), "runner_01");
    EXPECT_EQ(Device::Instance().Secrets().Get("PlayerPassword"), "pw");
    EXPECT_EQ(Device::Instance().Network().override(), std::nullopt) << "a fresh configuration starts without overrides";
    Device::Instance().Shutdown();
}

}  // namespace
