// Applying a rule typed as "0"/"1" characters, flag by flag.
#pragma once

#include <QString>

#include "automaton.h"

enum class RuleTextOutcome {
    Applied,        // all 18 flags written
    PartlyApplied,  // a bad character at position 1..17: flags before it written, the rest kept
    Rejected,       // a bad character at position 0: nothing written
};

RuleTextOutcome applyRuleText(RuleTable& rule, const QString& text);
