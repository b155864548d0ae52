#pragma once

#include "QuietLog.h"
#include "engine/log/Log.h"

namespace tarnwick_test {

// Every line the log writes while it lives, for the test to assert on, and none of them on
// the console.
class CapturedLog : public engine::LogCapture {
private:
    QuietLog m_Quiet;
};

}  // namespace tarnwick_test
