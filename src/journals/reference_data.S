// The five bundled journal lists, embedded byte for byte. The build finds the
// files through the include path of this file (VANTREL_REFERENCE_DATA_DIR in
// CMakeLists.txt). Each text gets a begin and an end symbol and is followed by
// 64 zero bytes, so the JSON parser can read it in place (it reads up to 64
// bytes past the end).

    .macro embed_list name, file
    .section .rodata.\name, "a"
    .balign 64
    .globl \name\()_begin
    .globl \name\()_end
\name\()_begin:
    .incbin "\file"
\name\()_end:
    .fill 64, 1, 0
    .endm

    embed_list vantrel_abdc_json, abdc.json
    embed_list vantrel_abs_json, abs.json
    embed_list vantrel_scopus_sources_json, scopus_sources.json
    embed_list vantrel_scopus_issn_json, scopus_issn.json
    embed_list vantrel_ft50_json, ft50.json

    // No executable stack is needed.
    .section .note.GNU-stack, "", @progbits
