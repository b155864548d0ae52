#pragma once

#include <functional>

#include "platform/ads/ConsentInformation.h"

namespace platform {

// The consent form: a panel over the game that asks the user to accept or decline ads
// tailored to them. Either answer records the decision (consent obtained) on the device.
class ConsentForm {
public:
    static constexpr const char* k_ObjectName = "ConsentForm";
    static constexpr int k_SortOrder = 1100;

    // Shows the form when the status is "required"; `onDismissed` gets null once the user
    // answered (or at once when no form was needed), or the error when it cannot show.
    static void LoadAndShowConsentFormIfRequired(ConsentInformation& information,
                                                 std::function<void(const FormError*)> onDismissed);
    // Shows the form whatever the status, so that a user can change the decision.
    static void Show(ConsentInformation& information, std::function<void(const FormError*)> onDismissed);
};

}  // namespace platform
