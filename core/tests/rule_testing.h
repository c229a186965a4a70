// Rule tables that the core's tests build from a few numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "automaton.h"

// Flag i is bit i of bits: the 2^18 rules in one count.
inline RuleTable ruleFromBits(int bits) {
    RuleTable rule{};
    for (int i = 0; i < RULE_LENGTH; ++i) rule[i] = static_cast<std::uint8_t>((bits >> i) & 1);
    return rule;
}

// Exactly the listed flags set.
inline RuleTable ruleWithFlags(std::initializer_list<int> flags) {
    RuleTable rule{};
    for (int flag : flags) rule[flag] = 1;
    return rule;
}

// A rule written as its 18 digits, flag 0 first, as formatRuleText gives it.
inline RuleTable ruleFromDigits(std::string_view digits) {
    RuleTable rule{};
    for (int i = 0; i < RULE_LENGTH; ++i) rule[i] = static_cast<std::uint8_t>(digits[i] - '0');
    return rule;
}
