// The program's own texts in every language it speaks: one table, one row
// per language, one column per text. Only the answer to --help is
// translated; the dialogue, its results and its reports are the same bytes
// in every locale, and --version names the program alike everywhere.
// doc/translating.md says how a row is added.
#pragma once

#include <span>
#include <string_view>

namespace runtime {

struct Translation {
  std::string_view language;  // its ISO 639 code, as locale names begin: "it"
  std::string_view usage;     // what --help writes
};

// Every row, English first: the language spoken when the user asks for
// none of the others.
std::span<const Translation> translations();

}  // namespace runtime
