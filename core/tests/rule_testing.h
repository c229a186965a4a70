// Rule tables that the core's tests build from a few numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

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

// B3/S23, the rule a board starts with.
inline RuleTable defaultRule() {
    RuleTable rule{};
    setDefaultRule(rule);
    return rule;
}

// A rule written as its 18 digits, flag 0 first, as formatRuleText gives it.
inline RuleTable ruleFromDigits(std::string_view digits) {
    RuleTable rule{};
    for (int i = 0; i < RULE_LENGTH; ++i) rule[i] = static_cast<std::uint8_t>(digits[i] - '0');
    return rule;
}

// Rules of every ending from a random start: dying out at once, standing still from the
// start, still lifes, the 2-cycle of the empty and the full board (B0 without S8), longer
// periods, no repeat at all; B0 and S8 among them.
inline std::vector<RuleTable> rulesOfEveryEnding() {
    return {
        RuleTable{},
        ruleFromBits((1 << RULE_LENGTH) - 1),
        ruleWithFlags({0}),
        ruleWithFlags({9, 10, 11, 12, 13, 14, 15, 16, 17}),
        ruleWithFlags({3, 11, 12}),
        ruleWithFlags({0, 8, 17}),
        ruleWithFlags({0, 17}),
        ruleWithFlags({1}),
        ruleWithFlags({3, 6, 11, 12}),
        ruleWithFlags({2}),
        ruleWithFlags({8, 17}),
        ruleWithFlags({3, 9, 10, 11, 12, 13, 14, 15, 16, 17}),
        ruleWithFlags({0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17}),
        ruleFromBits(0b001101001010011100),
    };
}
