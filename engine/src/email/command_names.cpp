/*
 * Maps numeric protocol opcodes to request names through a fixed table of 211 entries. resolveCmd
 * looks up one opcode. resolveCmds reads a JSON array of opcodes and writes their names as a JSON
 * array of strings in the same order, giving "[]" on any reading failure rather than a partial
 * array.
 */
#include "email/command_names.hpp"

#include <array>

#include "json/json_reader.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine {

namespace {

// Indexed by opcode; the empty entries are opcodes the protocol leaves unassigned.
// clang-format off
constexpr std::array<std::string_view, 211> request_names = {
    "", "accountRead", "alarmRead", "", "attachmentRead", "calendarRead",
    "", "contactRead", "fileRead", "", "folderRead", "mailboxRead",
    "", "messageRead", "noteRead", "", "prefsRead", "settingsRead",
    "", "skinRead", "taskRead", "", "presenceRead", "sieveRead",
    "", "signatureRead", "quotaRead", "", "aclRead", "groupRead",
    "", "sessionRead", "domainRead", "", "userRead", "listRead",
    "", "aliasRead", "certificateRead", "", "deviceRead", "eventRead",
    "", "resourceRead", "templateRead", "", "accountStore", "alarmStore",
    "", "attachmentStore", "calendarStore", "", "contactStore", "fileStore",
    "", "folderStore", "mailboxStore", "", "messageStore", "noteStore",
    "", "prefsStore", "settingsStore", "", "skinStore", "taskStore",
    "", "presenceStore", "sieveStore", "", "signatureStore", "quotaStore",
    "", "aclStore", "groupStore", "", "sessionStore", "domainStore",
    "", "userStore", "listStore", "", "aliasStore", "certificateStore",
    "", "deviceStore", "eventStore", "", "resourceStore", "templateStore",
    "", "accountList", "alarmList", "", "attachmentList", "calendarList",
    "", "contactList", "fileList", "", "folderList", "mailboxList",
    "", "messageList", "noteList", "", "prefsList", "settingsList",
    "", "skinList", "taskList", "", "presenceList", "sieveList",
    "", "signatureList", "quotaList", "", "aclList", "groupList",
    "", "sessionList", "domainList", "", "userList", "listList",
    "", "aliasList", "certificateList", "", "deviceList", "eventList",
    "", "resourceList", "templateList", "", "accountCreate", "alarmCreate",
    "", "attachmentCreate", "calendarCreate", "", "contactCreate", "fileCreate",
    "", "folderCreate", "mailboxCreate", "", "messageCreate", "noteCreate",
    "", "prefsCreate", "settingsCreate", "", "skinCreate", "taskCreate",
    "", "presenceCreate", "sieveCreate", "", "signatureCreate", "quotaCreate",
    "", "aclCreate", "groupCreate", "", "sessionCreate", "domainCreate",
    "", "userCreate", "listCreate", "", "aliasCreate", "certificateCreate",
    "", "deviceCreate", "eventCreate", "", "resourceCreate", "templateCreate",
    "", "accountDelete", "alarmDelete", "", "attachmentDelete", "calendarDelete",
    "", "contactDelete", "fileDelete", "", "folderDelete", "mailboxDelete",
    "", "messageDelete", "noteDelete", "", "prefsDelete", "settingsDelete",
    "", "skinDelete", "taskDelete", "", "presenceDelete", "sieveDelete",
    "signatureDelete", "quotaDelete", "aclDelete", "groupDelete", "sessionDelete", "domainDelete",
    "userDelete",
};
// clang-format on

}  // namespace

std::string resolveCmd(std::uint32_t opcode) {
  // Opcodes past the table and unassigned slots both give the empty text: 1 gives accountRead,
  // while 3 and 500 give "".
  return opcode < request_names.size() ? std::string(request_names[opcode]) : std::string();
}

// For "[1,3]" the answer is ["accountRead",""]; an opcode without a name still takes its place in
// the array.
std::string resolveCmds(std::string_view opcodes_json) {
  json::Reader reader(opcodes_json);
  std::string out = "[";
  // Input that does not open with an array gives "[]".
  if (!reader.begin_array()) return "[]";
  for (;;) {
    // next_element fails on malformed input and yields false at the closing bracket.
    auto more = reader.next_element();
    if (!more) return "[]";
    if (!*more) break;
    auto opcode = reader.read_u32();
    // An element that read_u32 rejects, such as a string or a negative number, discards the names
    // written so far.
    if (!opcode) return "[]";
    // out holds only "[" until the first name, so a comma goes before every later name.
    if (out.size() > 1) out += ',';
    json::append_string_literal(out, resolveCmd(*opcode));
  }
  // A failing finish also discards the collected names.
  if (!reader.finish()) return "[]";
  return out + "]";
}

}  // namespace tervalo::engine
