// What zurpa-probe says of a verdict after the name, and the status it
// stands for: one table for the console line and for the page, so that
// both say the same words.
#pragma once

#include "probe.h"

struct VerdictWords {
    const char* first;  // the answer, or a part-way answer's first form
    const char* second; // a part-way answer's second form, else nullptr:
                        // "FIRST to byte LOW, SECOND from byte HIGH"
    int status;
};

inline constexpr VerdictWords verdict_words(SampleForm form)
{
    switch (form) {
    case SampleForm::signed_form:
        return {"signed", nullptr, PROBE_SIGNED};
    case SampleForm::unsigned_form:
        return {"unsigned", nullptr, PROBE_UNSIGNED};
    case SampleForm::unsigned_then_signed:
        return {"unsigned", "signed", PROBE_PART_WAY};
    case SampleForm::signed_then_unsigned:
        return {"signed", "unsigned", PROBE_PART_WAY};
    case SampleForm::mixed:
        return {"mixed signed and unsigned", nullptr, PROBE_PART_WAY};
    case SampleForm::cannot_tell:
        break;
    }
    return {"cannot tell", nullptr, PROBE_CANNOT_TELL};
}
