// Captures the engine's log lines for assertions on exact text. Installs
// itself as the output sink for its lifetime; thread-safe.
#pragma once

#include <string>
#include <vector>

namespace qub::test
{

class LogCapture
{
public:
    // With echo, lines also go to standard error as usual.
    explicit LogCapture(bool echo = false);
    ~LogCapture();

    std::vector<std::string> Lines() const;
    // Number of captured lines equal to `line`.
    int Count(std::string const &line) const;
    bool Has(std::string const &line) const { return Count(line) > 0; }
    // Every line so far, joined: for failure messages.
    std::string Text() const;
    void Clear();
};

} // namespace qub::test
