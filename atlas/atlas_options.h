// The command line of ATLAS_CWM. One table of options drives both the parsing and the
// help text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "atlas_format.h"
#include "parse_result.h"

inline constexpr int DEFAULT_TOP_RULES = 10;

struct AtlasOptions {
    bool help = false;
    bool version = false;
    bool secondGiven = false;
    std::uint32_t second = 0;  // a clock second, when given
    std::string output = ATLAS_FILE_NAME;
    int top = DEFAULT_TOP_RULES;
    bool progressLines = false;
};

// The arguments after the program's name. "--name value" and "--name=value" alike; an
// option given twice, an unknown one, a missing or malformed value or any other word is
// refused with a one-line reason (no line number).
ParseResult<AtlasOptions> parseAtlasOptions(const std::vector<std::string>& arguments);

// "usage: ATLAS_CWM [--second S] ...", one line with its line end.
std::string atlasUsage();
// The usage and a line for every option.
std::string atlasHelp();
