#pragma once
// Answers about instant messaging (roster, group-chat rooms, presence), telephony (call
// history, a started call) and meetings.
#include <string>
#include <string_view>

namespace tervalo::engine {

// {pendingSubscriptions, roster}; subscription requests go only to pendingSubscriptions.
std::string processRosterList(std::string_view data_json);
// JSON array of {description, jid, name}.
std::string processMucList(std::string_view data_json);
// {resource, status, statusText}.
std::string processPresenceProbe(std::string_view data_json);
// {calls, total}.
std::string processCallHistory(std::string_view data_json);
// {callId, legId}.
std::string processCallStart(std::string_view data_json);
// {callbackUrl, created, documentUrl, status, taskId}.
std::string processMeetingCreate(std::string_view data_json);
// The same record, or null when the answer holds no meeting.
std::string processMeetingFind(std::string_view data_json);
// {documentUrl, token}.
std::string processMeetingActivate(std::string_view data_json);

}  // namespace tervalo::engine
