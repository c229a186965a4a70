#include "search_report_format.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>
#include <variant>

#include "printed_numbers.h"

// ---- Writing ----

void ReportText::append(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::size_t room = CAPACITY - length_;
    const int written = std::vsnprintf(chars_.data() + length_, room, format, arguments);
    va_end(arguments);
    if (written > 0) length_ += std::min(static_cast<std::size_t>(written), room - 1);
}

namespace {

constexpr std::string_view LOG_HEADING_1 = " Generation    Best        Average       Standard ";
constexpr std::string_view LOG_HEADING_2 = " number        value       fitness       deviation ";

}  // namespace

ReportText formatLogHeader() {
    ReportText text;
    // The first heading format begins with a line end: the file begins with an empty line.
    text.append("\n Generation    Best        Average       Standard \n");
    text.append(" number        value       fitness       deviation \n");
    return text;
}

ReportText formatGenerationLine(int generation, double bestFitness, double meanFitness,
                                double standardDeviation) {
    ReportText text;
    text.append("%5d       %10.9lf   %10.9lf   %10.9lf \n", generation, bestFitness, meanFitness,
                standardDeviation);
    return text;
}

ReportText formatRunRecord(int runNumber, const std::array<std::int32_t, RULE_LENGTH>& genes,
                           double bestFitness, int generations) {
    ReportText text;
    text.append("Best member of %d-th run : \n", runNumber);
    for (const std::int32_t gene : genes) text.append("%d", static_cast<int>(gene));
    text.append(" => ");
    text.append("Best fitness = %10.9lf", bestFitness);
    text.append("  for %d generation\n\n", generations);
    return text;
}

ReportText formatSummary(double averageGeneration, double bestSolution, double worstSolution,
                         int leastGeneration, int mostGeneration, int fullLengthRuns) {
    ReportText text;
    text.append("Average Generation for Obtaining OPTIMAL Solution = %lf\n", averageGeneration);
    text.append("Best solution = %10.9lf, Worst solution = %10.9lf\n", bestSolution, worstSolution);
    text.append("Least generation = %d    , Most generation = %d\n", leastGeneration, mostGeneration);
    // The last line end is followed by one space, and the file ends there.
    text.append("Number of 2000 generation = %d\n ", fullLengthRuns);
    return text;
}

// ---- Reading ----

std::string ReportFault::message() const {
    if (line == 0) return file + ": " + reason;
    return file + ", line " + std::to_string(line) + ": " + reason;
}

namespace {

// A value, or the reason it could not be made.
template <class T>
class ReportParse {
public:
    ReportParse(T value) : content_(std::move(value)) {}
    ReportParse(ReportFault fault) : content_(std::move(fault)) {}

    bool ok() const { return std::holds_alternative<T>(content_); }
    const T& value() const { return std::get<T>(content_); }
    const ReportFault& fault() const { return std::get<ReportFault>(content_); }

private:
    std::variant<T, ReportFault> content_;
};

struct Line {
    std::string_view text;  // without its line end
    int number = 0;
    bool ended = false;  // false for text after the last line end
};

// Hands out the lines of a text one by one. A line end is "\n", or "\r\n" as a search
// built for Windows writes it.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}

    bool atEnd() const { return rest_.empty(); }
    int nextNumber() const { return number_ + 1; }

    Line next() {
        Line line;
        line.number = ++number_;
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) {
            line.text = rest_;
            rest_ = {};
            return line;
        }
        line.text = rest_.substr(0, end);
        if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
        line.ended = true;
        rest_.remove_prefix(end + 1);
        return line;
    }

private:
    std::string_view rest_;
    int number_ = 0;
};

constexpr std::size_t FITNESS_DECIMALS = 9;  // "%10.9lf"
constexpr std::size_t AVERAGE_DECIMALS = 6;  // "%lf"

// Splits text at the first occurrence of separator, which must be there.
bool splitAt(std::string_view text, std::string_view separator, std::string_view& before,
             std::string_view& after) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) return false;
    before = text.substr(0, at);
    after = text.substr(at + separator.size());
    return true;
}

bool isRuleText(std::string_view text) {
    if (text.size() != RULE_LENGTH) return false;
    for (const char c : text)
        if (c != '0' && c != '1') return false;
    return true;
}

class FaultMaker {
public:
    explicit FaultMaker(const char* file) : file_(file) {}
    ReportFault operator()(int line, std::string reason) const { return {file_, line, std::move(reason)}; }

private:
    const char* file_;
};

const FaultMaker solutionFault{SOLUTION_FILE_NAME};
const FaultMaker logFault{LOG_FILE_NAME};

std::string runHeading(int runNumber) { return "Best member of " + std::to_string(runNumber) + "-th run : "; }

// The system's own text, whole, in quotes.
std::string exactly(std::string_view text) {
    std::string result(1, '"');
    result += text;
    result += '"';
    return result;
}

// The second line of a run record: the 18 digits, " => ", "Best fitness = " and the
// fitness, "  for ", the generation count, " generation".
ReportParse<RunRecord> parseRuleLine(const Line& line, int runNumber) {
    static const std::string layout =
        "expected the 18 digits of the rule, \" => Best fitness = \", the fitness, \"  for \", "
        "the number of generations and \" generation\"";
    RunRecord record;
    record.runNumber = runNumber;
    std::string_view rule, rest, fitness, generations;
    constexpr std::string_view fitnessPrefix = "Best fitness = ";
    constexpr std::string_view generationSuffix = " generation";
    if (!splitAt(line.text, " => ", rule, rest) || !rest.starts_with(fitnessPrefix) ||
        !splitAt(rest.substr(fitnessPrefix.size()), "  for ", fitness, rest) ||
        !rest.ends_with(generationSuffix))
        return solutionFault(line.number, layout);
    generations = rest.substr(0, rest.size() - generationSuffix.size());

    if (!isRuleText(rule)) return solutionFault(line.number, "the rule is not 18 characters of 0 and 1");
    record.ruleText = std::string(rule);
    for (int i = 0; i < RULE_LENGTH; ++i) record.rule[i] = rule[i] == '1' ? 1 : 0;

    const std::optional<double> fitnessValue = parsePrintedFixed(fitness, FITNESS_DECIMALS);
    if (!fitnessValue)
        return solutionFault(line.number, "the best fitness " + quotedFromFile(fitness) + " is not a number");
    record.bestFitness = *fitnessValue;
    record.bestFitnessText = std::string(fitness);

    const std::optional<int> generationValue = parsePrintedInteger(generations);
    if (!generationValue)
        return solutionFault(line.number,
                             "the number of generations " + quotedFromFile(generations) + " is not a number");
    record.generations = *generationValue;
    return record;
}

ReportParse<RunRecord> parseRunRecord(LineReader& lines, int runNumber) {
    const std::string cutShort =
        "the file ends in the middle of the record of run " + std::to_string(runNumber);
    if (lines.atEnd())
        return solutionFault(lines.nextNumber(),
                             "the file ends before the record of run " + std::to_string(runNumber));
    const Line heading = lines.next();
    if (!heading.ended) return solutionFault(heading.number, cutShort);
    if (heading.text != runHeading(runNumber))
        return solutionFault(heading.number, "expected " + exactly(runHeading(runNumber)));

    if (lines.atEnd()) return solutionFault(lines.nextNumber(), cutShort);
    const Line ruleLine = lines.next();
    if (!ruleLine.ended) return solutionFault(ruleLine.number, cutShort);
    ReportParse<RunRecord> record = parseRuleLine(ruleLine, runNumber);
    if (!record.ok()) return record;

    if (lines.atEnd()) return solutionFault(lines.nextNumber(), cutShort);
    const Line empty = lines.next();
    if (!empty.ended) return solutionFault(empty.number, cutShort);
    if (!empty.text.empty())
        return solutionFault(
            empty.number, "expected the empty line that ends the record of run " + std::to_string(runNumber));
    return record;
}

ReportParse<SearchSummary> parseSummary(LineReader& lines) {
    const std::string cutShort = "the file ends in the middle of the summary";
    if (lines.atEnd()) return solutionFault(lines.nextNumber(), "the file ends before the summary");
    Line line[4];
    for (Line& each : line) {
        if (lines.atEnd()) return solutionFault(lines.nextNumber(), cutShort);
        each = lines.next();
        if (!each.ended) return solutionFault(each.number, cutShort);
    }

    SearchSummary summary;
    constexpr std::string_view averagePrefix = "Average Generation for Obtaining OPTIMAL Solution = ";
    if (!line[0].text.starts_with(averagePrefix))
        return solutionFault(line[0].number, "expected " + exactly(averagePrefix) + " and the average");
    const std::string_view average = line[0].text.substr(averagePrefix.size());
    const std::optional<double> averageValue = parsePrintedFixed(average, AVERAGE_DECIMALS);
    if (!averageValue)
        return solutionFault(line[0].number,
                             "the average generation " + quotedFromFile(average) + " is not a number");
    summary.averageGeneration = *averageValue;
    summary.averageGenerationText = std::string(average);

    std::string_view best, worst;
    constexpr std::string_view bestPrefix = "Best solution = ";
    if (!line[1].text.starts_with(bestPrefix) ||
        !splitAt(line[1].text.substr(bestPrefix.size()), ", Worst solution = ", best, worst))
        return solutionFault(line[1].number,
                             "expected \"Best solution = \", the best fitness, "
                             "\", Worst solution = \" and the worst fitness");
    const std::optional<double> bestValue = parsePrintedFixed(best, FITNESS_DECIMALS);
    if (!bestValue)
        return solutionFault(line[1].number,
                             "the best solution " + quotedFromFile(best) + " is not a number");
    const std::optional<double> worstValue = parsePrintedFixed(worst, FITNESS_DECIMALS);
    if (!worstValue)
        return solutionFault(line[1].number,
                             "the worst solution " + quotedFromFile(worst) + " is not a number");
    summary.bestSolution = *bestValue;
    summary.bestSolutionText = std::string(best);
    summary.worstSolution = *worstValue;
    summary.worstSolutionText = std::string(worst);

    std::string_view least, most;
    constexpr std::string_view leastPrefix = "Least generation = ";
    if (!line[2].text.starts_with(leastPrefix) ||
        !splitAt(line[2].text.substr(leastPrefix.size()), "    , Most generation = ", least, most))
        return solutionFault(line[2].number,
                             "expected \"Least generation = \", a number, "
                             "\"    , Most generation = \" and a number");
    const std::optional<int> leastValue = parsePrintedInteger(least);
    if (!leastValue)
        return solutionFault(line[2].number,
                             "the least generation " + quotedFromFile(least) + " is not a number");
    const std::optional<int> mostValue = parsePrintedInteger(most);
    if (!mostValue)
        return solutionFault(line[2].number,
                             "the most generation " + quotedFromFile(most) + " is not a number");
    summary.leastGeneration = *leastValue;
    summary.mostGeneration = *mostValue;

    constexpr std::string_view runsPrefix = "Number of 2000 generation = ";
    if (!line[3].text.starts_with(runsPrefix))
        return solutionFault(line[3].number, "expected " + exactly(runsPrefix) + " and a number");
    const std::string_view runs = line[3].text.substr(runsPrefix.size());
    const std::optional<int> runsValue = parsePrintedInteger(runs);
    if (!runsValue)
        return solutionFault(line[3].number,
                             "the number of runs " + quotedFromFile(runs) + " is not a number");
    summary.fullLengthRuns = *runsValue;
    return summary;
}

// One generation line: "%5d", seven spaces, three fixed-point numbers three spaces apart,
// one space.
ReportParse<GenerationRecord> parseGenerationLine(const Line& line, int expectedGeneration) {
    static const std::string layout =
        "expected the generation right-aligned in 5 characters, 7 spaces, and the best value, the "
        "average and the standard deviation, 3 spaces apart and followed by one space";
    std::string_view rest = line.text;
    const std::size_t leading = rest.find_first_not_of(' ');
    if (leading == std::string_view::npos) return logFault(line.number, layout);
    rest.remove_prefix(leading);

    std::string_view fields[4];
    constexpr std::string_view separators[4] = {"       ", "   ", "   ", " "};
    for (int f = 0; f < 4; ++f) {
        const std::size_t end = rest.find(' ');
        if (end == std::string_view::npos) return logFault(line.number, layout);
        fields[f] = rest.substr(0, end);
        rest.remove_prefix(end);
        if (!rest.starts_with(separators[f])) return logFault(line.number, layout);
        rest.remove_prefix(separators[f].size());
        // A separator is exactly its spaces: the next field, or for the last the line end.
        if (f < 3 ? rest.empty() || rest.front() == ' ' : !rest.empty()) return logFault(line.number, layout);
    }
    const std::size_t width = leading + fields[0].size();
    if (width < 5 || (leading > 0 && width != 5)) return logFault(line.number, layout);

    const std::optional<int> generation = parsePrintedInteger(fields[0]);
    if (!generation)
        return logFault(line.number, "the generation " + quotedFromFile(fields[0]) + " is not a number");
    if (*generation != expectedGeneration)
        return logFault(line.number, "generation " + std::to_string(*generation) + " where generation " +
                                         std::to_string(expectedGeneration) + " was expected");
    GenerationRecord record;
    record.generation = *generation;
    const char* names[3] = {"the best value", "the average", "the standard deviation"};
    double* values[3] = {&record.bestFitness, &record.meanFitness, &record.standardDeviation};
    for (int v = 0; v < 3; ++v) {
        const std::optional<double> value = parsePrintedFixed(fields[v + 1], FITNESS_DECIMALS);
        if (!value)
            return logFault(line.number,
                            std::string(names[v]) + " " + quotedFromFile(fields[v + 1]) + " is not a number");
        *values[v] = *value;
    }
    return record;
}

}  // namespace

SolutionReport parseSolutionReport(std::string_view text) {
    SolutionReport report;
    if (text.empty()) {
        report.fault = solutionFault(0, "the file is empty");
        return report;
    }
    LineReader lines(text);
    for (int run = 1; run <= REPORT_RUN_COUNT; ++run) {
        const ReportParse<RunRecord> record = parseRunRecord(lines, run);
        if (!record.ok()) {
            report.fault = record.fault();
            return report;
        }
        report.runs.push_back(record.value());
    }
    const ReportParse<SearchSummary> summary = parseSummary(lines);
    if (!summary.ok()) {
        report.fault = summary.fault();
        return report;
    }
    report.summary = summary.value();

    // The file ends in the one space after the summary's last line end.
    if (lines.atEnd()) {
        report.fault = solutionFault(lines.nextNumber(), "the space that ends the file is missing");
        return report;
    }
    const Line last = lines.next();
    if (last.ended || last.text != " ") report.fault = solutionFault(last.number, "text after the summary");
    return report;
}

GenerationLog parseGenerationLog(std::string_view text) {
    GenerationLog log;
    if (text.empty()) {
        log.fault = logFault(0, "the file is empty");
        return log;
    }
    LineReader lines(text);
    constexpr std::string_view headings[3] = {"", LOG_HEADING_1, LOG_HEADING_2};
    for (const std::string_view heading : headings) {
        if (lines.atEnd()) {
            log.fault = logFault(lines.nextNumber(), "the file ends in the middle of the heading");
            return log;
        }
        const Line line = lines.next();
        if (!line.ended) {
            log.fault = logFault(line.number, "the file ends in the middle of the heading");
            return log;
        }
        if (line.text != heading) {
            log.fault = logFault(line.number, heading.empty() ? std::string("expected an empty line")
                                                              : "expected the heading " + exactly(heading));
            return log;
        }
    }
    for (int generation = 1; generation <= LOGGED_GENERATIONS; ++generation) {
        if (lines.atEnd()) {
            log.fault =
                logFault(lines.nextNumber(), "the file ends before generation " + std::to_string(generation));
            return log;
        }
        const Line line = lines.next();
        if (!line.ended) {
            log.fault = logFault(line.number,
                                 "the file ends in the middle of generation " + std::to_string(generation));
            return log;
        }
        const ReportParse<GenerationRecord> record = parseGenerationLine(line, generation);
        if (!record.ok()) {
            log.fault = record.fault();
            return log;
        }
        log.generations.push_back(record.value());
    }
    if (!lines.atEnd())
        log.fault =
            logFault(lines.nextNumber(), "text after generation " + std::to_string(LOGGED_GENERATIONS));
    return log;
}
