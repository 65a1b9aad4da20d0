#pragma once
// A parsed MIME message (GMime) seen the way the mail operations address it: a flat list of
// parts in pre-order, in which index 0 is the message's own top-level part, every multipart
// container counts before its children, and an attached message is one part whose own parts
// are not listed. Attachment ids are indexes into this list.
#include <gmime/gmime.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo {

class MimeMessage {
 public:
  // Nothing when GMime finds no message in the bytes.
  static std::optional<MimeMessage> parse(std::string_view bytes);
  // Wraps a message GMime already holds (an attached message), taking a reference of its own.
  static MimeMessage borrow(GMimeMessage* message);

  MimeMessage(MimeMessage&& other) noexcept;
  MimeMessage& operator=(MimeMessage&& other) noexcept;
  MimeMessage(const MimeMessage&) = delete;
  MimeMessage& operator=(const MimeMessage&) = delete;
  ~MimeMessage();

  GMimeMessage* message() const { return message_; }
  const std::vector<GMimeObject*>& parts() const { return parts_; }

  // The body of the text and HTML lists at `position`, read as plain text or as HTML (a body
  // of the other kind is converted); nothing past the end of the list.
  std::optional<std::string> text_body(std::size_t position) const;
  std::optional<std::string> html_body(std::size_t position) const;

 private:
  explicit MimeMessage(GMimeMessage* message);

  GMimeMessage* message_ = nullptr;
  std::vector<GMimeObject*> parts_;
  // The parts shown as the message's text: one list read as text, one read as HTML.
  std::vector<GMimePart*> text_bodies_;
  std::vector<GMimePart*> html_bodies_;
};

// The content of one part: a text part's text converted to UTF-8, another leaf part's bytes
// with the transfer encoding undone, and nothing for a multipart or an attached message.
std::string part_content(GMimeObject* part);

// Whether the part is text/html, text/plain (or has no Content-Type at all).
bool is_html_part(GMimeObject* part);
bool is_plain_text_part(GMimeObject* part);

}  // namespace tervalo
