// The bundled journal lists in their compiled form, embedded byte for byte.
// The build writes the block (cmake/compile_journal_lists.py) and finds it
// through the include path of this file.

    .section .rodata.vantrel_journal_lists, "a"
    .balign 8
    .globl vantrel_journal_lists_begin
    .globl vantrel_journal_lists_end
vantrel_journal_lists_begin:
    .incbin "journal_lists.bin"
vantrel_journal_lists_end:

    // No executable stack is needed.
    .section .note.GNU-stack, "", @progbits
