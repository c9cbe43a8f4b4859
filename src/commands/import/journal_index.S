// The bundled lists' journal indexes in their compiled form, embedded byte for
// byte. The build writes the block (cmake/compile_journal_index.cpp) and finds
// it through the include path of this file.

    .section .rodata.vantrel_journal_index, "a"
    .balign 8
    .globl vantrel_journal_index_begin
    .globl vantrel_journal_index_end
vantrel_journal_index_begin:
    .incbin "journal_index.bin"
vantrel_journal_index_end:

    // No executable stack is needed.
    .section .note.GNU-stack, "", @progbits
