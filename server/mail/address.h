#pragma once

#include <string_view>

namespace pib::mail {

// The rule of the app's form and uploader for the two addresses of a photo
// e-mail: local@domain, the local part (1 to 64 bytes) of letters, digits
// and . _ + - with no full stop at either end or two together; the domain
// two or more labels (1 to 63 bytes) of letters, digits and inner hyphens
// joined by single full stops, the last all letters, two or more (.uk,
// .cymru, .wales). Longer than 254 bytes fails too.
bool is_photo_address(std::string_view address);

// An address of the server's own settings (sender, studio): local@domain,
// the local part of letters, digits and . _ + -, the domain of letters,
// digits, '.' and '-', such as pib@localhost.
bool is_plain_address(std::string_view address);

// The domain of a plain address ("localhost" for pib@localhost).
std::string_view address_domain(std::string_view address);

} // namespace pib::mail
