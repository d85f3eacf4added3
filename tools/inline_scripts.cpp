/*
 * Scans an HTML page for script elements and returns the body text of each one whose opening tag
 * has no src attribute. Matching runs on a lowercased copy, so tag and attribute names are
 * case-insensitive. Bodies and attribute text are cut from the original html at the same offsets,
 * which works because lowercasing keeps the length.
 */
#include "inline_scripts.hpp"

#include <cctype>

namespace vantoli::tools {

namespace {

// Lowercases byte by byte, so every offset in the result matches the input.
std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// True when the tag's attribute text names a src attribute.
bool has_src(std::string_view attributes) {
  std::string text = lower(attributes);
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() &&
           (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '/')) {
      ++i;
    }
    std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
           text[i] != '=' && text[i] != '/') {
      ++i;
    }
    std::string name = text.substr(start, i - start);
    if (name == "src") {
      return true;
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
    }
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
      }
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        char quote = text[i++];
        while (i < text.size() && text[i] != quote) {
          ++i;
        }
        // Steps past the closing quote; if the quote is unterminated, i passes the end and the
        // outer loop stops.
        ++i;
      } else {
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
          ++i;
        }
      }
    }
    // Forces progress when nothing was consumed, so the loop cannot spin.
    if (start == i) {
      ++i;
    }
  }
  return false;
}

} // namespace

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> scripts;
  std::string text = lower(html);
  std::size_t at = 0;
  while (true) {
    std::size_t open = text.find("<script", at);
    if (open == std::string::npos) {
      break;
    }
    // 7 is the length of "<script".
    std::size_t after_name = open + 7;
    if (after_name < text.size() && text[after_name] != '>' &&
        !std::isspace(static_cast<unsigned char>(text[after_name])) && text[after_name] != '/') {
      at = after_name; // <scripts>, <scriptx>: another element
      continue;
    }
    // The tag ends at the first '>' outside quotes.
    std::size_t i = after_name;
    char quote = 0;
    // Tracks quotes so a value such as onclick="a>b" does not end the tag early.
    while (i < text.size() && (quote != 0 || text[i] != '>')) {
      if (quote != 0 && text[i] == quote) {
        quote = 0;
      } else if (quote == 0 && (text[i] == '"' || text[i] == '\'')) {
        quote = text[i];
      }
      ++i;
    }
    // An unterminated tag or a missing close tag ends the whole scan.
    if (i >= text.size()) {
      break;
    }
    std::string_view attributes = html.substr(after_name, i - after_name);
    std::size_t body = i + 1;
    std::size_t close = text.find("</script", body);
    if (close == std::string::npos) {
      break;
    }
    if (!has_src(attributes)) {
      // Copied from the original html, so the body keeps its case.
      scripts.emplace_back(html.substr(body, close - body));
    }
    // 8 is the length of "</script".
    at = close + 8;
  }
  return scripts;
}

} // namespace vantoli::tools
