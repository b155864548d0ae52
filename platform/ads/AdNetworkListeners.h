#pragma once

#include <memory>
#include <string>

namespace platform {

// How a shown placement ended.
enum class ShowCompletionState { Completed, Skipped, Unknown };

enum class InitializationError { Unknown, InvalidArgument, NetworkError };
enum class LoadError { Unknown, NotInitialized, NoFill, NetworkError, InvalidArgument };
enum class ShowError { Unknown, NotInitialized, NotReady, NoScreen, AlreadyShowing };

// What every listener of the second network has: a lifetime the network can see, so that
// nothing is reported to a listener that is gone.
class AdNetworkListener {
public:
    virtual ~AdNetworkListener() = default;
    std::weak_ptr<const void> lifetime() const { return m_Lifetime; }

private:
    std::shared_ptr<const int> m_Lifetime = std::make_shared<const int>(0);
};

class IAdNetworkInitializationListener : public virtual AdNetworkListener {
public:
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(InitializationError error, const std::string& message) = 0;
};

class IAdNetworkLoadListener : public virtual AdNetworkListener {
public:
    virtual void OnAdLoaded(const std::string& placementId) = 0;
    virtual void OnAdFailedToLoad(const std::string& placementId, LoadError error, const std::string& message) = 0;
};

class IAdNetworkShowListener : public virtual AdNetworkListener {
public:
    virtual void OnShowFailure(const std::string& placementId, ShowError error, const std::string& message) = 0;
    virtual void OnShowStart(const std::string& placementId) = 0;
    virtual void OnShowClick(const std::string& placementId) = 0;
    virtual void OnShowComplete(const std::string& placementId, ShowCompletionState state) = 0;
};

}  // namespace platform
