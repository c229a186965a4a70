// A draw source that hands out a fixed list of draws, so that a test decides every value
// a genetic operation sees and can check how many it took.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

class ScriptedDraws {
public:
    explicit ScriptedDraws(std::vector<int> draws) : draws_(std::move(draws)) {}

    int nextRandom() {
        if (next_ >= draws_.size()) {
            ADD_FAILURE() << "the operation drew more than the " << draws_.size() << " scripted draws";
            return 0;
        }
        return draws_[next_++];
    }

    std::size_t used() const { return next_; }
    std::size_t size() const { return draws_.size(); }

private:
    std::vector<int> draws_;
    std::size_t next_ = 0;
};
