/*
 * Looks up a text by word and language and puts values into its marks; fill() starts from what
 * say() returns.
 */
#include "studio/words.h"

namespace pib::studio {

namespace {

struct Pair {
  std::string_view en;
  std::string_view cy;
};

constexpr Pair words[] = {
#define PIB_STUDIO_PAIR(key, en, cy) {en, cy},
    PIB_STUDIO_WORDS(PIB_STUDIO_PAIR)
#undef PIB_STUDIO_PAIR
};

} // namespace

std::string_view code(Lang lang) { return lang == Lang::Cy ? "cy" : "en"; }

std::string_view say(Lang lang, W word) {
  const Pair &pair = words[static_cast<int>(word)];
  return lang == Lang::Cy ? pair.cy : pair.en;
}

std::string fill(Lang lang, W word, std::string_view a, std::string_view b,
                 std::string_view c) {
  const std::string_view text = say(lang, word);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Values are copied without being scanned, so a "%1" inside a value stays as it is. A "%"
    // without 1, 2 or 3 after it is copied too.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '3') {
      out += text[i + 1] == '1' ? a : text[i + 1] == '2' ? b : c;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

} // namespace pib::studio
