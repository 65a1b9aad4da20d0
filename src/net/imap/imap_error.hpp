#pragma once
// How an IMAP command fails. The text is what callers show after their step's prefix
// ("SELECT: ", "FETCH collect: ", ...); the kind and the stage let them tell failures apart
// without reading the text.
#include <expected>
#include <string>

namespace tervalo::imap {

enum class ErrorKind {
  io,               // "io: " and the system's message
  timeout,          // "io: timed out ...": the server made no progress within the limit
  connection_lost,  // "connection lost": the server closed the connection
  parse,            // "parse: " and the parser's message
  validate,         // "validate: ...": an argument was refused before anything was sent
  no,               // "no response: " and the server's text
  bad,              // "bad response: " and the server's text
  append_refused,   // "could not append mail to mailbox": no continuation for APPEND's literal
};

// Whether the command failed before it was fully sent, or while its responses were read.
enum class Stage { sending, reading };

struct Error {
  ErrorKind kind = ErrorKind::io;
  Stage stage = Stage::sending;
  std::string text;
  // The response code of a NO or BAD completion ("AUTHENTICATIONFAILED", "UNAVAILABLE", ...),
  // empty when it had none or the command failed otherwise.
  std::string code = {};
};

template <class T>
using Result = std::expected<T, Error>;

}  // namespace tervalo::imap
