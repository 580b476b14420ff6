#pragma once

#include <string_view>

namespace pib::mail {

// The app's uploader rule for the two addresses of a photo e-mail, letters
// in either case: a letter; one or more of letters, digits, '_', '.', '-';
// '@'; a letter, digit or '_'; one or more of the same set; a full stop;
// any number of the set; two letters ending the text. Longer than 254
// bytes fails too.
bool is_photo_address(std::string_view address);

// An address of the server's own settings (sender, studio): local@domain,
// the local part of letters, digits and . _ + -, the domain of letters,
// digits, '.' and '-', such as pib@localhost.
bool is_plain_address(std::string_view address);

// The domain of a plain address ("localhost" for pib@localhost).
std::string_view address_domain(std::string_view address);

} // namespace pib::mail
