// What CONVERT asks of DOS to run ZPROBE and ZURPA: its memory given
// back, where the two programs are, one run of either with its status, and
// a file of its own for what the probe prints.
#pragma once

#include <stddef.h>
#include <stdint.h>

// A path as DOS takes one: a drive, 64 bytes of folders, an 8.3 name.
inline constexpr size_t PATH_BYTES = 80;

// A text's length, and the text copied after what the buffer holds, cut to
// fit (false when cut): the two string helpers both files need.
size_t length_of(const char* text);
bool append(char* buffer, size_t size, const char* text);

// Gives DOS back all of CONVERT's memory block past its stack (function
// 4Ah), so that the programs it runs find the rest free.
bool release_memory();

// The folder of CONVERT.EXE itself, as DOS left its path at the end of the
// environment (DOS 3.0 on): "D:\" or "C:\ZURPA\"; empty when unknown.
void own_folder(char (&folder)[PATH_BYTES]);

// The program's path: in the folder given, then in the current folder,
// then in each folder of PATH; false when none holds it.
bool find_program(const char* name, const char* first_folder, char (&path)[PATH_BYTES]);

struct ChildRun {
    bool started = false; // false: DOS refused to load it, error says why
    uint16_t error = 0;   // DOS's error code for a refused load
    uint8_t status = 0;   // its exit status
    uint8_t ending = 0;   // 0 a normal end, 1 Ctrl-C, 2 a critical error
};

// Runs the program with the command tail (at most 126 bytes, starting with
// a blank), its standard output on the handle given, or CONVERT's own when
// it is 1 (functions 45h, 46h, 4B00h, 4Dh).
ChildRun run_child(const char* path, const char* tail, uint16_t output);

// The name of DOS's error code for a refused load, for a message.
const char* load_error_text(uint16_t error);

// Whether the name is a folder: one that ends in '\' or ':', ".", "..",
// or one whose attributes say so (function 4300h).
bool is_folder(const char* name);

// Calls the function with each file name that matches the pattern
// (functions 1Ah, 4Eh, 4Fh), read-only ones among them, until it returns
// false; returns how many calls it made. Any number of names: they are
// read a few thousand at a time.
size_t for_each_match(const char* pattern, bool (*each)(const char* name, void* context),
                      void* context);

// Opening, reading, writing and deleting the probe's answer file. The
// create empties a file that is there already.
uint16_t create_file(const char* name); // 0 when refused
// A file made only if no file or folder of that name is there (function
// 5Bh), so that none of a user's is emptied: 0 when refused.
uint16_t create_new_file(const char* name);
// Whether a file or folder of that name is there (function 4300h).
bool name_exists(const char* name);
size_t read_handle(uint16_t handle, char* bytes, size_t size);
bool write_handle(uint16_t handle, const char* bytes, size_t size);
uint16_t open_for_reading(const char* name); // 0 when refused
void close_handle(uint16_t handle);
void delete_file(const char* name);

// Interrupt 23h: a Ctrl-C or Ctrl-Break, while CONVERT or a program it
// runs has DOS's Ctrl-C in place, is noted and the call goes on, so that
// CONVERT stops between files, with its list.
void hold_break();
bool break_seen();
