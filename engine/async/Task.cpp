/*
 * Logs an exception that nobody took, rethrowing it locally to reach its message. The pointer must
 * not be null.
 */
#include "engine/async/Task.h"

#include "engine/log/Log.h"

namespace engine::detail {

void ReportUnobservedTaskFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Error(std::string("Unhandled failure in background task: ") + e.what());
    } catch (...) {
        Log::Error("Unhandled failure in background task: unknown error");
    }
}

}  // namespace engine::detail
