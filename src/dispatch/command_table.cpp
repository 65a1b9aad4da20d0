// The page's 31 named commands: argument keys and kinds in extraction order, and the body of
// each. A blocking body runs on the blocking pool; the others run as tasks on the workers.
#include <array>

#include "commands/cache/cache_file_commands.hpp"
#include "commands/credentials/credential_commands.hpp"
#include "commands/files/download_commands.hpp"
#include "commands/files/view_file_commands.hpp"
#include "commands/imap/account_commands.hpp"
#include "commands/imap/attachment_commands.hpp"
#include "commands/imap/message_change_commands.hpp"
#include "commands/imap/message_reading_commands.hpp"
#include "commands/imap/send_command.hpp"
#include "commands/proxy/proxy_commands.hpp"
#include "dispatch/invoke_handler.hpp"
#include "dispatch/js_log_command.hpp"

namespace tervalo {
namespace {

using K = ArgKind;

// C++ has no zero-length arrays, so one placeholder element gives none() an address for its empty
// span.
constexpr ArgSpec kNone[] = {{"", K::json_value}};  // never read: spans below take zero items

// Each key and kind must match how the command's body reads it. For example, imap_set_flags reads
// "flags" with text_list, so kSetFlags declares it as text_list.
constexpr ArgSpec kJsLog[] = {{"level", K::text}, {"msg", K::text}};
constexpr ArgSpec kAddAccount[] = {{"config", K::json_value}};
constexpr ArgSpec kUpdateAccount[] = {{"accountId", K::text}, {"config", K::json_value}};
constexpr ArgSpec kAccountId[] = {{"accountId", K::text}};
constexpr ArgSpec kStoreCredential[] = {{"key", K::text}, {"value", K::text}};
constexpr ArgSpec kKey[] = {{"key", K::text}};
// "limit" is optional_whole to match args.optional_whole in imap_list_messages, where its absence
// gives 50.
constexpr ArgSpec kListMessages[] = {
    {"accountId", K::text}, {"mailbox", K::text}, {"limit", K::optional_whole}};
// Shared by imap_get_message and imap_delete_message, because both read the same three keys.
constexpr ArgSpec kOneMessage[] = {{"accountId", K::text}, {"mailbox", K::text}, {"uid", K::text}};
constexpr ArgSpec kSetFlags[] = {
    {"accountId", K::text}, {"mailbox", K::text}, {"uid", K::text}, {"flags", K::text_list}};
constexpr ArgSpec kSetFlagsBatch[] = {
    {"accountId", K::text}, {"mailbox", K::text}, {"uids", K::text_list}, {"flags", K::text_list}};
// Used by imap_delete_messages_batch, which reads the same keys as kOneMessage but takes "uids" as
// a list.
constexpr ArgSpec kManyMessages[] = {
    {"accountId", K::text}, {"mailbox", K::text}, {"uids", K::text_list}};
constexpr ArgSpec kMoveMessage[] = {
    {"accountId", K::text}, {"mailbox", K::text}, {"uid", K::text}, {"target", K::text}};
constexpr ArgSpec kMoveMessages[] = {
    {"accountId", K::text}, {"mailbox", K::text}, {"uids", K::text_list}, {"target", K::text}};
// "msg" stays a raw JSON value because imap_send_message parses it itself with read_send_request.
// Its faults therefore come back prefixed "invalid send params: ".
constexpr ArgSpec kSendMessage[] = {{"accountId", K::text}, {"msg", K::json_value}};
// Both "field" and "mailbox" are optional. The search body leaves the query's field unset, and its
// mailbox list empty, when they are missing.
constexpr ArgSpec kSearch[] = {{"accountId", K::text},
                               {"q", K::text},
                               {"field", K::optional_text},
                               {"mailbox", K::optional_text}};
constexpr ArgSpec kAttachment[] = {
    {"accountId", K::text}, {"mailbox", K::text}, {"uid", K::text}, {"partId", K::text}};
constexpr ArgSpec kAttachments[] = {
    {"accountId", K::text}, {"mailbox", K::text}, {"uid", K::text}, {"partIds", K::text_list}};
// "method" is required text even though request_method turns any unknown value into GET. The
// optional keys may also arrive as JSON null, which counts as absent.
constexpr ArgSpec kProxyFetch[] = {{"url", K::text},
                                   {"method", K::text},
                                   {"body", K::optional_text},
                                   {"contentType", K::optional_text},
                                   {"cookie", K::optional_text}};
constexpr ArgSpec kProxyFetchBase64[] = {{"url", K::text}, {"cookie", K::optional_text}};
// Shared by download_file_base64 and open_url, which each take a single URL.
constexpr ArgSpec kUrl[] = {{"url", K::text}};
constexpr ArgSpec kDownloadAndOpen[] = {
    {"url", K::text}, {"filename", K::text}, {"mimeType", K::text}, {"program", K::optional_text}};
// Shaped like kDownloadAndOpen, but carries the file's data as Base64 in place of a URL.
constexpr ArgSpec kSaveToTemp[] = {{"base64Data", K::text},
                                   {"filename", K::text},
                                   {"mimeType", K::text},
                                   {"program", K::optional_text}};
constexpr ArgSpec kUsername[] = {{"username", K::text}};
constexpr ArgSpec kFilePath[] = {{"filePath", K::text}};
constexpr ArgSpec kWriteCache[] = {{"filePath", K::text}, {"content", K::text}};

// A zero-length span over kNone, so a command taking no arguments, such as imap_list_accounts, is
// still given a valid span.
constexpr std::span<const ArgSpec> none() {
  return std::span<const ArgSpec>(kNone, 0);
}

// The element count, 31, is deduced from the initialisers. Each named array converts to a span of
// its own length when it is bound to its CommandSpec.
const std::array kCommands = {
    CommandSpec{"js_log", kJsLog, &js_log},
    CommandSpec{"imap_list_accounts", none(), &imap_list_accounts},
    CommandSpec{"imap_add_account", kAddAccount, &imap_add_account},
    CommandSpec{"imap_update_account", kUpdateAccount, &imap_update_account},
    CommandSpec{"imap_remove_account", kAccountId, &imap_remove_account},
    CommandSpec{"store_credential", kStoreCredential, &store_credential},
    CommandSpec{"get_credential", kKey, &get_credential},
    CommandSpec{"delete_credential", kKey, &delete_credential},
    CommandSpec{"imap_list_mailboxes", kAccountId, &imap_list_mailboxes},
    CommandSpec{"imap_list_messages", kListMessages, &imap_list_messages},
    CommandSpec{"imap_get_message", kOneMessage, &imap_get_message},
    CommandSpec{"imap_set_flags", kSetFlags, &imap_set_flags},
    CommandSpec{"imap_set_flags_batch", kSetFlagsBatch, &imap_set_flags_batch},
    CommandSpec{"imap_delete_message", kOneMessage, &imap_delete_message},
    CommandSpec{"imap_delete_messages_batch", kManyMessages, &imap_delete_messages_batch},
    CommandSpec{"imap_move_message", kMoveMessage, &imap_move_message},
    CommandSpec{"imap_move_messages_batch", kMoveMessages, &imap_move_messages_batch},
    CommandSpec{"imap_send_message", kSendMessage, &imap_send_message},
    CommandSpec{"imap_search_messages", kSearch, &imap_search_messages},
    CommandSpec{"imap_get_attachment", kAttachment, &imap_get_attachment},
    CommandSpec{"imap_get_attachments_batch", kAttachments, &imap_get_attachments_batch},
    CommandSpec{"proxy_fetch", kProxyFetch, &proxy_fetch},
    CommandSpec{"proxy_fetch_base64", kProxyFetchBase64, &proxy_fetch_base64},
    CommandSpec{"download_file_base64", kUrl, &download_file_base64},
    CommandSpec{"download_and_open", kDownloadAndOpen, &download_and_open},
    CommandSpec{"save_to_temp_and_open", kSaveToTemp, &save_to_temp_and_open},
    CommandSpec{"open_url", kUrl, &open_url},
    CommandSpec{"get_cache_file_path", kUsername, &get_cache_file_path},
    CommandSpec{"read_cache_file", kFilePath, &read_cache_file},
    CommandSpec{"write_cache_file", kWriteCache, &write_cache_file},
    CommandSpec{"delete_cache_file", kFilePath, &delete_cache_file},
};

}  // namespace

// The table is a namespace-scope static, so the returned span stays valid for the whole program.
std::span<const CommandSpec> command_table() {
  return kCommands;
}

}  // namespace tervalo
