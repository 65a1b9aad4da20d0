#include "contacts/contact_import.hpp"

#include <vector>

#include "email/mail_text.hpp"
#include "json/json_value.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine {

namespace {

// The byte-order mark some programs put before a UTF-8 export; left in place it would become
// part of the first column's name, and that column would not be found.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

class CsvRows {
 public:
  void add_character(char c) { cell_ += c; }

  void end_cell() {
    row_.emplace_back(std::string(trim_white_space(cell_)));
    cell_.clear();
  }

  void end_row() {
    end_cell();
    rows_.emplace_back(std::move(row_));
    row_ = json::Array{};
  }

  // A last row without its line feed still counts; after a final line feed nothing is left.
  json::Array finish() {
    if (!cell_.empty() || !row_.empty()) end_row();
    return std::move(rows_);
  }

 private:
  std::string cell_;
  json::Array row_;
  json::Array rows_;
};

}  // namespace

std::string parseCsvText(std::string_view csv_text) {
  if (csv_text.starts_with(byte_order_mark)) csv_text.remove_prefix(byte_order_mark.size());
  CsvRows rows;
  bool quoted = false;
  for (std::size_t i = 0; i < csv_text.size(); ++i) {
    const char c = csv_text[i];
    if (quoted) {
      if (c != '"') {
        rows.add_character(c);
      } else if (i + 1 < csv_text.size() && csv_text[i + 1] == '"') {
        rows.add_character('"');
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    switch (c) {
      case ',':
        rows.end_cell();
        break;
      case '\n':
        rows.end_row();
        break;
      case '\r':
        break;
      case '"':
        quoted = true;
        break;
      default:
        rows.add_character(c);
    }
  }
  return json::write(rows.finish());
}

}  // namespace tervalo::engine
