/*
 * Puts TOML value types and parser messages into words for a one-line warning. TypeName's phrases
 * carry their own article, so they fit straight into a sentence; OneLine flattens a message and
 * bounds its length.
 */
#include "UMain/toml_words.h"

#include "platform/printable.h"

namespace umain {

std::string TypeName(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "a list";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "true or false";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date and time";
    default:
      return "nothing";
  }
}

std::string OneLine(std::string_view s) {
  std::string flat(s);
  for (char& c : flat) {
    // Done before Printable, which would otherwise show the breaks as escapes. A "\r\n" pair
    // becomes two spaces.
    if (c == '\n' || c == '\r') c = ' ';
  }
  // The message may quote the file's own words: its bytes stay inert.
  return plat::Printable(flat, kLongestMessage);
}

}  // namespace umain
