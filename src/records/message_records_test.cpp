/*
 * Pins the exact JSON text that json::write produces for each value form, including key order,
 * empty lists and the largest counts and sizes.
 */
#include "records/message_records.hpp"

#include <gtest/gtest.h>

#include "json/json_write.hpp"

namespace tervalo {
namespace {

TEST(MailboxValueForm, NestsChildrenWithTheSameKeys) {
  // An empty list is written as an empty array, not as null.
  EXPECT_EQ(json::write(mailboxes_to_value({})), "[]");
  MailboxInfo inbox{"INBOX", "INBOX", "inbox", 0, 0, {}};
  // unseen is 4294967295, the largest 32-bit value, which must appear digit for digit; the child
  // checks that nested mailboxes carry the same keys as the top level.
  MailboxInfo parent{"Archive", "Archive",   "folder",
                     7,         4294967295u, {{"Archive/2024", "2024", "folder", 1, 0, {}}}};
  EXPECT_EQ(
      json::write(mailboxes_to_value({inbox, parent})),
      R"([{"children":[],"mailbox_type":"inbox","name":"INBOX","path":"INBOX","total":0,"unseen":0},)"
      R"({"children":[{"children":[],"mailbox_type":"folder","name":"2024","path":"Archive/2024","total":1,)"
      R"("unseen":0}],"mailbox_type":"folder","name":"Archive","path":"Archive","total":7,"unseen":4294967295}])");
}

TEST(MessageSummaryValueForm, KeepsTheUidATextAndTheWholeSize) {
  EXPECT_EQ(json::write(summaries_to_value({})), "[]");
  MessageSummary summary;
  summary.uid = "42";
  summary.mailbox = "INBOX";
  summary.subject = "Hi";
  // The address has an empty name, which is still written as "name":"" rather than left out.
  summary.to = {{"", "a@b"}};
  summary.date = "2024-01-01T10:00:00+00:00";
  summary.flags = {"\\Seen", "$Label1"};
  // 4294967296 is one past the 32-bit range, so this passes only if the size is written as a full
  // 64-bit number.
  summary.size = 4294967296ull;
  summary.has_attachments = true;
  EXPECT_EQ(
      json::write(summaries_to_value({summary})),
      R"([{"cc":[],"date":"2024-01-01T10:00:00+00:00","flags":["\\Seen","$Label1"],"from":[],)"
      R"("has_attachments":true,"mailbox":"INBOX","preview":"","size":4294967296,"subject":"Hi",)"
      R"("to":[{"email":"a@b","name":""}],"uid":"42"}])");
}

TEST(MessageDetailValueForm, WritesHeadersAsPairsAndSortsKeys) {
  MessageDetail detail;
  detail.uid = "7";
  detail.mailbox = "INBOX";
  detail.bcc = {{"B", "b@c"}};
  detail.text_body = "t";
  detail.html_body = "<p>t</p>";
  detail.attachments = {{"2", "a.pdf", "application/pdf", 10, std::nullopt}};
  detail.headers = {{"Subject", "Hi"}};
  EXPECT_EQ(
      json::write(message_detail_to_value(detail)),
      R"({"attachments":[{"content_type":"application/pdf","filename":"a.pdf","id":"2","size":10}],)"
      R"("bcc":[{"email":"b@c","name":"B"}],"cc":[],"date":"","flags":[],"from":[],)"
      R"("headers":[["Subject","Hi"]],"html_body":"<p>t</p>","mailbox":"INBOX","subject":"",)"
      R"("text_body":"t","to":[],"uid":"7"})");
  // With no headers the key is still written, holding an empty array.
  detail.headers.clear();
  EXPECT_NE(json::write(message_detail_to_value(detail)).find(R"("headers":[],)"),
            std::string::npos);
}

}  // namespace
}  // namespace tervalo
