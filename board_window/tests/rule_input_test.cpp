#include <gtest/gtest.h>

#include "rule_input.h"
#include "rule_testing.h"

namespace {

TEST(RuleInputTest, TypedTextIsAppliedFlagByFlagUpToTheFirstBadCharacter) {
    struct Case {
        const char16_t* text;
        RuleTextOutcome outcome;
        const char* rule;  // the rule afterwards, from a rule of all 2s (flags the text must not touch)
    } cases[] = {
        {u"000100000001100000", RuleTextOutcome::Applied, "000100000001100000"},
        {u"111111111111111111", RuleTextOutcome::Applied, "111111111111111111"},
        {u"1", RuleTextOutcome::PartlyApplied, "122222222222222222"},
        {u"00010000000110000x", RuleTextOutcome::PartlyApplied, "000100000001100002"},
        {u"0101 11", RuleTextOutcome::PartlyApplied, "010122222222222222"},
        {u"0\uFF11", RuleTextOutcome::PartlyApplied, "022222222222222222"},  // a full-width "1"
        {u" 00100000001100000", RuleTextOutcome::Rejected, "222222222222222222"},
        {u"a00100000001100000", RuleTextOutcome::Rejected, "222222222222222222"},
        {u"", RuleTextOutcome::Rejected, "222222222222222222"},
        {u"000100000001100000x 2y", RuleTextOutcome::Applied, "000100000001100000"},
        {u"1111111110000000002", RuleTextOutcome::Applied, "111111111000000000"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        RuleTable rule = ruleFromDigits("222222222222222222");
        EXPECT_EQ(applyRuleText(rule, text), c.outcome);
        EXPECT_EQ(rule, ruleFromDigits(c.rule));
    }
}

}  // namespace
