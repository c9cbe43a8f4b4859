#pragma once
// BibTeX field values as plain text. Grouping braces go without leaving a
// space, white space folds to single spaces and the ends are trimmed, and the
// TeX markup that exports use for letters and punctuation becomes Unicode:
// accent commands (\'e, \'{e}, {\c c}, \v{s}, \'{\i}) as precomposed letters,
// escaped specials (\& \% \$ \# \_ \{ \}), named letters (\ss \o \ae \l ...),
// "--" and "---" as dashes, `` and '' as quotation marks, ~ as a no-break
// space. Any other command is left as it stands, with the group it takes.
#include <string>
#include <string_view>

std::string bibtex_value_text(std::string_view raw);
