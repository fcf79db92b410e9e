#pragma once

// The four ways a read can treat unknown data: the setting "ask on first occurrence"
// answered No or Yes, "always" (notes) and "never" (kept as read). The answers to the
// question give what the settings give: "ask" answered No reads as "never", answered
// Yes as "always".

#include "model/ShellServices.h"

namespace zolt::test
{

struct TUnknownDataAnswer {
    const char *name;
    quint8 setting; // ExceptionsToNotes
    bool yes;       // the answer to the question, when it is asked
    // The index in UnknownDataAnswers of the setting this answer must read as; -1 for
    // a setting of its own.
    int sameAs;
};

// The settings first, then the answers that must match them.
inline constexpr TUnknownDataAnswer UnknownDataAnswers[] = {
    {"never", 2, false, -1},
    {"always", 1, true, -1},
    {"ask, answered No", 0, false, 0},
    {"ask, answered Yes", 0, true, 1},
};

// For the reads that follow; the test's TearDown sets no handler again.
inline void UseUnknownDataAnswer(const TUnknownDataAnswer &answer)
{
    ExceptionsToNotes = answer.setting;
    SetConfirmYesNoHandler([yes = answer.yes](int) { return yes; });
}

} // namespace zolt::test
