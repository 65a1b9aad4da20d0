#pragma once
// Work the server did on the client's behalf: a script run, a command-line execution and an
// HTTP request (retrieveURL).
#include <string>
#include <string_view>

namespace tervalo::engine {

// Every member not beginning with "_" of every element, merged (later elements win).
std::string processRunScript(std::string_view data_json);
// The first element's output as a JSON string.
std::string processCliExecute(std::string_view data_json);
// {responseCode, responseText, body}; the body is decoded from base64 when it is UTF-8 text.
std::string processHttpCallResponse(std::string_view data_json);

}  // namespace tervalo::engine
