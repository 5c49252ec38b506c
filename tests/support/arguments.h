#pragma once
// A command line as a program's main receives it, for the tests of option parsers.
#include <string>
#include <vector>

namespace kzmv::testing {

class TArguments {
public:
    TArguments(const std::string& program, const std::vector<std::string>& arguments) : words_{program} {
        words_.insert(words_.end(), arguments.begin(), arguments.end());
        for (std::string& word : words_) pointers_.push_back(word.data());
        pointers_.push_back(nullptr);
    }
    int Count() const { return static_cast<int>(words_.size()); }
    char** Values() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

}  // namespace kzmv::testing
