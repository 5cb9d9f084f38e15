/* The DOS executable: a 32-byte MZ header, then one segment holding code,
   data and stack, then the 64 KiB segment of sample_block, which DOS
   reserves from the header's numbers and which takes no room in the file.
   A program with no sample block (CONVERT) links with
   --defsym=zurpa_sample_bytes=0. */
ENTRY(zurpa_start)

SECTIONS
{
    .mzheader 0 : AT(0) { KEEP(*(.mzheader)) }

    /* The image loads at offset 0 of its segment; in the file it follows
       the header. */
    .text 0 : AT(0x20) { KEEP(*(.text.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    zurpa_image_end = .;

    .bss (NOLOAD) : {
        zurpa_bss_start = .;
        *(.bss .bss.*) *(COMMON)
        zurpa_bss_end = .;
    }
    . = ALIGN(16);
    . += 4096;
    zurpa_stack_top = .;
    ASSERT(zurpa_stack_top <= 0xFFF0, "code, data and stack must fit one 64 KiB segment")

    PROVIDE(zurpa_sample_bytes = 0x10000);
    zurpa_sample_words = zurpa_sample_bytes / 2;
    zurpa_sample_paragraph = zurpa_stack_top / 16;
    zurpa_program_end = zurpa_stack_top + zurpa_sample_bytes;

    zurpa_mz_file_size = 0x20 + zurpa_image_end;
    zurpa_mz_last_page_bytes = zurpa_mz_file_size % 512;
    zurpa_mz_pages = (zurpa_mz_file_size + 511) / 512;
    zurpa_mz_extra_paragraphs = (zurpa_program_end - zurpa_image_end + 15) / 16;

    /* Nothing runs before main: static constructors would be left out. */
    .init_array (NOLOAD) : { *(.init_array*) *(.ctors*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run on DOS")

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
