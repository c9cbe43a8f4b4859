#pragma once
// HTML character references as some exports write them in record text
// ("Memory &amp; Cognition"): &amp; &lt; &gt; &quot; &apos; and numeric
// references (&#38; &#x26;) become the characters they stand for. Anything
// else that starts with "&", or a reference to no character, stays as written.
#include <string>

void decode_character_references(std::string& text);
