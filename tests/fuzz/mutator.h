// Random edits of panel files, reproducible from a seed. Most edits work on whole lines: the
// panel files hold about one element per line, so the result stays close to a real panel
// often enough to get past the XML reader and into the checks behind it.
#pragma once

#include <random>
#include <string>
#include <vector>

class Mutator {
public:
    Mutator(unsigned long long seed, std::vector<std::string> corpus);
    // A corpus file with one to three edits.
    std::string Next();

private:
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    void Edit(std::vector<std::string>* lines);
    void ReplaceNumber(std::vector<std::string>* lines);
    void ReplaceWord(std::vector<std::string>* lines);
    void ChangeByte(std::vector<std::string>* lines);

    std::mt19937_64 rng_;
    std::vector<std::vector<std::string>> corpus_;   // each file by lines
};
