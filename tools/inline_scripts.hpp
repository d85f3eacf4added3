#pragma once

// Finds the inline scripts of an HTML page: the text between <script …> and </script> of
// every script element without a src attribute, exactly as the browser hashes it.

#include <string>
#include <string_view>
#include <vector>

namespace vantoli::tools {

std::vector<std::string> inline_scripts(std::string_view html);

} // namespace vantoli::tools
