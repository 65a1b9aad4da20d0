// The XML the engine writes from outside input (forms, stored trees, server answers) must stay
// one well-formed document whatever the names and values hold. xmllint, a real XML parser,
// judges each written text.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <string>

#include "calendar/calendar_events.hpp"
#include "calendar/tasks.hpp"
#include "contacts/vcard.hpp"
#include "email/filter_rules.hpp"
#include "utils/xml_node_writer.hpp"

namespace tervalo::engine {
namespace {

// Exit status of `xmllint --noout -` given xml on its standard input; its complaints go to
// the test's error output.
int xmllint_status(const std::string& xml) {
  // The "w" mode gives the test xmllint's standard input to write the document into.
  FILE* lint = popen("xmllint --noout -", "w");
  // When no process can start, the answer is -1, which fails the check like a parse error.
  if (lint == nullptr) return -1;
  std::fwrite(xml.data(), 1, xml.size(), lint);
  // pclose closes the input, which ends xmllint's read, and then returns the child's wait status.
  const int status = pclose(lint);
  // xmllint exits 0 for a well-formed document. A child killed by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A named case whose XML is built only when the test runs, so a failing writer affects one case
// alone.
struct WrittenXml {
  std::string description;
  std::function<std::string()> write;
};

// A value that tries every way out of a text or attribute: closing the tag, a new
// attribute, an entity, a comment, a CDATA end, a processing instruction, and a control
// character (given as a JSON escape) that XML forbids even as a character reference.
constexpr const char* hostile = R"(x\"/><y a='1' b=\"2\">&amp;&x;<!--c-->]]><?pi?>\u0001)";

const WrittenXml written_xml[] = {
    {"a full vCard with hostile types and values",
     [] {
       // Also gives the vCard odd type names ("1x", "a b") and a bare "&" as the zip.
       return buildVCardXml(std::string(R"({"displayName":")") + hostile +
                            R"(","firstName":"F'","lastName":"<L>","emails":[{"type":")" + hostile +
                            R"(","value":")" + hostile + R"("},{"type":"home","value":"a@b"}],)" +
                            R"("phones":[{"type":"cell","value":"1"},{"type":"1x","value":"2"}],)" +
                            R"("organization":")" + hostile + R"(","vcardUid":")" + hostile +
                            R"(","addresses":[{"type":"a b","street":")" + hostile +
                            R"(","zip":"&"}]})");
     }},
    {"a stored vCard merged with a hostile form and written back",
     [] {
       // The stored tree also carries attribute names ("bad key", "x\"/><y") and tag names ("a b",
       // "<!--") that are not XML names. Whatever the writer does with them, the output must still
       // parse.
       const std::string tree = std::string(R"({"_tagName":"vCard","version":")") + hostile +
                                R"(","bad key":"1","_children":[{"_tagName":"a b","_text":"x"},)" +
                                R"({"_tagName":"KEY","_text":")" + hostile +
                                R"(","x\"/><y":"v"},{"_tagName":"<!--"}]})";
       const std::string form = std::string(R"({"displayName":")") + hostile +
                                R"(","emails":[{"type":")" + hostile + R"(","value":")" + hostile +
                                R"("}],"birthday":"1990-03-07","notes":")" + hostile +
                                R"(","addresses":[{"type":"home","zip":")" + hostile + R"("}]})";
       // Runs both the merge and the serializer, so the output of one is the input of the other.
       return serializeVCardToXml(updateVCardWithFormData(tree, form));
     }},
    {"an element tree with hostile names and values",
     [] {
       // The keys "_tagName", "_text" and "_children" shape the node, and the other keys become
       // attributes, here including a hostile name and a "]]>" text.
       return serializeXmlNode(
           std::string(R"({"_tagName":"r","a":")") + hostile + R"(","x\"/><y":"1","_text":")" +
           hostile + R"(","_children":[{"_tagName":"x y"},{"_tagName":"ok-1","_text":"]]>"}]})");
     }},
    {"a filter rule with hostile values",
     [] {
       // A std::string copy, so that + can join it with the raw literals.
       const std::string h = hostile;
       return buildRuleXml(R"({"name":")" + h + R"(","priority":1,"enabled":true,"conditions":[)" +
                           R"({"field":")" + h + R"(","operator":")" + h + R"(","value":")" + h +
                           R"(","headerName":")" + h + R"("}],"conditionMatch":")" + h +
                           R"(","actions":[{"type":")" + h + R"(","flag":")" + h +
                           R"(","value":")" + h + R"("}]})");
     }},
    {"a full event with hostile values",
     [] {
       const std::string h = hostile;
       const std::string person = R"({"email":")" + h + R"(","name":")" + h + R"(","role":")" + h +
                                  R"(","partstat":")" + h + R"("})";
       // Every string field is hostile, the start and end dates included, so the writer also gets
       // dates it cannot read.
       return buildICalXml(R"({"uid":")" + h + R"(","summary":")" + h + R"(","description":")" + h +
                           R"(","location":")" + h + R"(","dtStart":")" + h + R"(","dtEnd":")" + h +
                           R"(","allDay":true,"busyStatus":")" + h + R"(","accessClass":")" + h +
                           R"(","priority":1,"status":")" + h + R"(","organizer":{"name":")" + h +
                           R"(","contact":")" + h + R"("},"attendees":[)" + person +
                           R"(],"recurrence":{"frequency":")" + h + R"(","byDay":[")" + h +
                           R"("]},)" + R"("recurrenceId":")" + h + R"(","alarms":[{"action":")" +
                           h + R"(","trigger":")" + h + R"(","description":")" + h + R"("}]})");
     }},
    {"a full task with hostile values",
     [] {
       const std::string h = hostile;
       // The categories list mixes a hostile value with a plain one.
       return buildVTodoXml(R"({"uid":")" + h + R"(","summary":")" + h + R"(","description":")" +
                            h + R"(","status":")" + h + R"(","due":")" + h + R"(","dtStart":")" +
                            h + R"(","categories":[")" + h + R"(","x"],"organizer":{"name":")" + h +
                            R"(","contact":")" + h + R"("},"attendees":[{"email":")" + h +
                            R"(","name":")" + h + R"(","role":")" + h + R"(","partstat":")" + h +
                            R"("}]})");
     }},
};

class WrittenXmlIsWellFormed : public testing::TestWithParam<WrittenXml> {};

TEST_P(WrittenXmlIsWellFormed, ParsesAsOneDocument) {
  const std::string xml = GetParam().write();
  // An empty text means the writer rejected its input, which would leave the case testing nothing.
  ASSERT_FALSE(xml.empty()) << "the input was not accepted";
  // Prints the written XML when xmllint rejects it, beside xmllint's own complaints.
  EXPECT_EQ(xmllint_status(xml), 0) << xml;
}

std::string case_name(const testing::TestParamInfo<WrittenXml>& info) {
  std::string name = info.param.description;
  // Turns each character that is not a letter or digit into _, since gtest names allow only those
  // and _.
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Writers, WrittenXmlIsWellFormed, testing::ValuesIn(written_xml),
                         case_name);

}  // namespace
}  // namespace tervalo::engine
