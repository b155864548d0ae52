/*
 * Takes push messages from operators and hands them to the devices that ask for them. A device
 * first obtains a registration token and then presents it to fetch its messages; an operator's
 * message is checked, rebuilt and given to the registry as JSON text, which the fetch parses
 * again. The registry is the state the three handlers share. A malformed message ends in an
 * ApiError before the registry is asked to send anything.
 */
#include "server/api/PushApi.h"

#include <algorithm>
#include <initializer_list>

#include "engine/log/Log.h"
#include "protocol/Fields.h"
#include "protocol/Routes.h"
#include "server/api/ApiError.h"
#include "server/api/Authenticator.h"
#include "server/api/HttpJson.h"

namespace server {

using Json = nlohmann::json;
namespace fields = protocol::fields;

namespace {

// A text member of at most k_MaxTextLength characters; "" when it is absent.
std::string OptionalText(const Json& object, const char* key) {
    // An explicit null counts as absent, while a number or an object is refused rather than
    // converted.
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return {};
    if (!found->is_string()) throw ApiError(400, "invalid_message", std::string("\"") + key + "\" must be a string.");
    std::string text = found->get<std::string>();
    // The size is in bytes of UTF-8: 2000 two-byte letters make 4000 and just fit.
    if (text.size() > PushApi::k_MaxTextLength)
        throw ApiError(400, "invalid_message", std::string("\"") + key + "\" is too long.");
    return text;
}

// The result points into the object passed in, so it must not outlive that object. Absent and null
// both give a null pointer; another type is refused.
const Json* OptionalObject(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    if (!found->is_object()) throw ApiError(400, "invalid_message", std::string("\"") + key + "\" must be an object.");
    return &*found;
}

// A member the message does not know is an operator's slip (a title beside the notification
// instead of in it, a misspelt name): refused with its name, not sent without it.
void RefuseUnknownMembers(const Json& object, std::initializer_list<const char*> known, const char* where) {
    for (const auto& [key, value] : object.items()) {
        // The comparison is exact, so a known name in other letter case is refused too.
        if (std::none_of(known.begin(), known.end(), [&key](const char* name) { return key == name; }))
            throw ApiError(400, "invalid_message", "Unknown member \"" + key + "\" in " + where + ".");
    }
}

// The message as devices receive it, rebuilt from the known members only.
Json DeviceMessage(const Json& body) {
    // The target members are accepted here because they share the body with the message, but they
    // are not copied: Send reads them itself.
    RefuseUnknownMembers(body,
                         {fields::k_PlayerId, fields::k_All, fields::k_From, fields::k_Notification, fields::k_Link,
                          fields::k_Data},
                         "the message");
    // Devices find these two members in every message, if need be as an empty text and an empty
    // object.
    Json message{{fields::k_From, OptionalText(body, fields::k_From)}, {fields::k_Data, Json::object()}};
    if (const Json* notification = OptionalObject(body, fields::k_Notification)) {
        RefuseUnknownMembers(*notification, {fields::k_Title, fields::k_Body, fields::k_Android}, "the notification");
        Json part{{fields::k_Title, OptionalText(*notification, fields::k_Title)},
                  {fields::k_Body, OptionalText(*notification, fields::k_Body)}};
        // An android part without a channel still appears, with an empty channel id.
        if (const Json* android = OptionalObject(*notification, fields::k_Android)) {
            RefuseUnknownMembers(*android, {fields::k_ChannelId}, "the notification's android part");
            part[fields::k_Android] = Json{{fields::k_ChannelId, OptionalText(*android, fields::k_ChannelId)}};
        }
        message[fields::k_Notification] = std::move(part);
    }
    if (std::string link = OptionalText(body, fields::k_Link); !link.empty()) message[fields::k_Link] = link;
    if (const Json* data = OptionalObject(body, fields::k_Data)) {
        // Exactly 50 entries pass; the 51st makes the message fail.
        if (data->size() > PushApi::k_MaxDataEntries) throw ApiError(400, "invalid_message", "Too many data entries.");
        for (const auto& [key, value] : data->items()) {
            if (!value.is_string()) throw ApiError(400, "invalid_message", "Data values must be strings.");
            if (key.size() > PushApi::k_MaxTextLength || value.get_ref<const std::string&>().size() > PushApi::k_MaxTextLength)
                throw ApiError(400, "invalid_message", "A data entry is too long.");
            message[fields::k_Data][key] = value;
        }
    }
    return message;
}

}  // namespace

// The handlers capture this object, so it must outlive the router's use of them. Fetching is
// registered as polling work: the server repeats the call on a worker while the status stays 0.
void PushApi::Register(Router& http) {
    http.Post(protocol::routes::k_PushDevices, HttpJson::Guard([this](const auto& q, auto& r) { RegisterDevice(q, r); }));
    http.Get(protocol::routes::k_PushMessages, HttpJson::Guard([this](const auto& q, auto& r) { WaitForMessages(q, r); }),
             Router::Work::Polling);
    http.Post(protocol::routes::k_AdminPush, HttpJson::Guard([this](const auto& q, auto& r) { Send(q, r); }));
}

// A session is optional: without one the device is registered with an empty player id. An empty
// body means the device has no token yet.
void PushApi::RegisterDevice(const HttpRequest& request, HttpResponse& response) {
    auto caller = Authenticator(m_Context).Optional(request);
    std::string known;
    if (!request.body.empty()) known = OptionalText(HttpJson::ParseObject(request), fields::k_RegistrationToken);
    auto token = m_Registry.Register(known, caller ? caller->playerId : std::string(), m_Context.Now());
    if (!token) {
        // The registry gives no reason, so the request decides: a refused known token is an
        // unknown device, a refused new one means there is no room.
        if (!known.empty()) throw ApiError(404, "unknown_device", "This device is not registered.");
        throw ApiError(503, "no_room", "No more devices can be registered now.");
    }
    HttpJson::Send(response, 200, Json{{fields::k_RegistrationToken, *token}});
}

// The bearer token here is the device's registration token, not a player's session. The whole
// method runs anew on each attempt, so it keeps nothing between calls.
void PushApi::WaitForMessages(const HttpRequest& request, HttpResponse& response) {
    auto token = Authenticator::BearerToken(request);
    if (!token) throw ApiError(401, "no_token", "The registration token is missing.");
    // A wait of -5 becomes 0 and one of 60000 becomes 30000; without the parameter the answer
    // comes at once.
    std::int64_t wait = std::clamp<std::int64_t>(HttpJson::QueryInt(request, fields::k_WaitMs, 0), 0, k_MaxWaitMs);
    auto taken = m_Registry.Take(*token, m_Context.Now());
    if (!taken) throw ApiError(401, "unknown_device", "This device is not registered.");
    // With waitMs=1000 and attempts 250 ms apart, the calls at 0, 250, 500 and 750 wait on, and
    // the one at 1000 answers with an empty list.
    if (taken->empty() && request.waited.count() < wait) {
        response.status = 0;  // nothing yet: asked again in a moment
        return;
    }
    Json messages = Json::array();
    // Parsed again so that the answer nests the messages as objects instead of quoted text.
    for (const std::string& text : *taken) messages.push_back(Json::parse(text));
    HttpJson::Send(response, 200, Json{{fields::k_Messages, std::move(messages)}});
}

void PushApi::Send(const HttpRequest& request, HttpResponse& response) {
    Authenticator(m_Context).RequireAdmin(request);
    Json body = HttpJson::ParseObject(request);
    std::string playerId = OptionalText(body, fields::k_PlayerId);
    auto allMember = body.find(fields::k_All);
    // Just the boolean true counts; 1 or "true" is taken as not set.
    bool all = allMember != body.end() && allMember->is_boolean() && allMember->get<bool>();
    // Equal sides mean both targets or neither were named. With an id and all, it is false ==
    // false and refused; with an id alone, false == true and accepted.
    if (playerId.empty() == !all)
        throw ApiError(400, "invalid_target", "Name either a \"playerId\" or \"all\": true.");
    // The message is built before the registry is called, so an error in it reaches no device. For
    // all devices the player id passed on is empty.
    size_t devices = m_Registry.Send(playerId, DeviceMessage(body).dump());
    engine::Log::Info("A push message was sent by an operator to " + std::to_string(devices) + " devices");
    HttpJson::Send(response, 200, Json{{fields::k_Devices, devices}});
}

}  // namespace server
