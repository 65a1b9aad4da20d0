/*
 * Generates the message texts the IMAP benchmarks store in their mailboxes. Each text depends only
 * on its number, so a given count yields the same messages on every run. make_message derives the
 * sender, the subject form, the Cc line, the attachment and the body length from residues of n,
 * and bench_messages numbers the messages from 1 up to the count.
 */
#include "bench_messages.hpp"

#include <iterator>

namespace tervalo::bench {
namespace {

constexpr const char* kWords[] = {"quarterly", "report", "meeting", "budget",  "review", "draft",
                                  "invoice",   "travel", "project", "release", "notes",  "agenda"};

std::string word(std::size_t n) {
  // The words cycle by n modulo twelve; for example, n = 13 gives "report".
  return kWords[n % std::size(kWords)];
}

std::string make_message(std::size_t n) {
  // There are 53 distinct senders, and those with sender % 4 == 0 get an encoded-word display
  // name.
  const std::size_t sender = n % 53;
  // Every fifth message gets an encoded-word subject and the rest get a reply subject; n = 6 gives
  // "Re: invoice meeting number 6".
  std::string subject =
      n % 5 == 0 ? "=?UTF-8?B?w4RuZGVydW5nIGRlcyBQbGFucw==?= " + word(n) + " " + std::to_string(n)
                 : "Re: " + word(n) + " " + word(n / 3) + " number " + std::to_string(n);
  std::string text;
  text += "Return-Path: <sender" + std::to_string(sender) + "@example.org>\r\n";
  text +=
      "Received: from mx.example.org (mx.example.org [192.0.2.1])\r\n\tby mail.example.com with "
      "ESMTPS id " +
      std::to_string(n) + "\r\n\tfor <tester@example.com>; Mon, 14 Dec 2026 10:00:00 +0100\r\n";
  text += "Message-ID: <bench-" + std::to_string(n) + "@example.org>\r\n";
  // Each time field starts at 10 so that it always has two digits; n = 125 gives 10:12:35.
  text += "Date: Mon, 14 Dec 2026 " + std::to_string(10 + n / 3600 % 10) + ":" +
          std::to_string(10 + n / 60 % 50) + ":" + std::to_string(10 + n % 50) + " +0100\r\n";
  text += "From: " +
          std::string(sender % 4 == 0 ? "=?ISO-8859-1?Q?J=FCrgen_Sender?=" : "\"Sender Person\"") +
          " <sender" + std::to_string(sender) + "@example.org>\r\n";
  text += "To: Tester <tester@example.com>, \"Other Person\" <other@example.com>\r\n";
  // Only every third message carries a Cc header.
  if (n % 3 == 0) text += "Cc: list-" + word(n) + "@lists.example.org\r\n";
  text += "Subject: " + subject + "\r\n";
  text += "MIME-Version: 1.0\r\n";
  // Every tenth message is multipart/mixed with boundary "b<n>": a text part, then a base64 part.
  const bool attachment = n % 10 == 0;
  if (attachment) {
    text += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(n) + "\"\r\n\r\n";
    text += "--b" + std::to_string(n) + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
  } else {
    text += "Content-Type: text/plain; charset=utf-8\r\n\r\n";
  }
  // The body has between 30 and 69 lines, and shifting the word index by 7 per line keeps the
  // lines from repeating.
  for (std::size_t line = 0; line < 30 + n % 40; ++line) {
    for (std::size_t w = 0; w < 10; ++w) text += word(n + line * 7 + w) + " ";
    text += "\r\n";
  }
  if (attachment) {
    text += "--b" + std::to_string(n) + "\r\nContent-Type: application/pdf; name=\"r.pdf\"\r\n";
    text += "Content-Transfer-Encoding: base64\r\n\r\n";
    // Forty lines of 76 characters, the usual base64 line length.
    for (int line = 0; line < 40; ++line) text += std::string(76, 'Q') + "\r\n";
    text += "--b" + std::to_string(n) + "--\r\n";
  }
  return text;
}

}  // namespace

std::vector<std::string> bench_messages(std::size_t count) {
  std::vector<std::string> messages;
  // Numbering starts at 1, and a count of 0 yields an empty vector.
  for (std::size_t n = 1; n <= count; ++n) messages.push_back(make_message(n));
  return messages;
}

}  // namespace tervalo::bench
