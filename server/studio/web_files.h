#pragma once

#include <string_view>

namespace pib::studio {

// The studio's style sheet and script (web/), built into the server.
std::string_view studio_css();
std::string_view studio_js();

} // namespace pib::studio
