// The text of zurpa-probe's answer, as its line shows it after "NAME: ":
// built here alone, so that the console's line and the page's answer
// cannot drift apart.
#pragma once

#include <cstddef>

#include "detector/detector.h"
#include "formats/sample_header.h"

// Room for any answer: the longest, a part-way one with two offsets of 20
// digits each, takes 76 characters.
inline constexpr std::size_t ANSWER_TEXT_SIZE = 128;

// Writes the verdict's words into text ("signed", "cannot tell (too
// short)", "signed to byte 100, unsigned from byte 200", ...) and returns
// the status they stand for. A text too long for size is cut.
int verdict_text(const SampleVerdict& verdict, char* text, std::size_t size);

// The same for a file whose header was recognised: "FORMAT file, not a raw
// sample", or after "FORMAT file, " the advice for one converted by mistake.
int header_text(const HeaderFound& found, char* text, std::size_t size);

// The same for a file that could not be read through: "cannot read".
int unreadable_text(char* text, std::size_t size);
