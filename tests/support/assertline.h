// Builds the death-test pattern for an assertion report: the exact line
// "ERROR: assertion at <file>:<line>: <cond>" where <line> is one of the
// lines of <file> that hold QUB_ASSERT(<cond>), read from the source itself.
// Header-only: it needs the test binary's QUB_SOURCE_DIR.
#pragma once

#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace qub::test
{

// POSIX extended regular expression matching `text` literally.
inline std::string RegexQuote(std::string const &text)
{
    std::string out;
    for (char c : text)
    {
        if (std::string("\\.[](){}*+?|^$").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// `file` is the path under src/ with its extension ("base/array.h").
inline std::string AssertPattern(std::string const &file, std::string const &cond)
{
    std::string name = file.substr(0, file.rfind('.'));
    std::ifstream in(std::string(QUB_SOURCE_DIR) + "src/" + file);
    std::string needle = "QUB_ASSERT(" + cond + ");", line, lines;
    for (int n = 1; std::getline(in, line); ++n)
        if (line.find(needle) != std::string::npos)
        {
            // Appended piece by piece: g++ 12 at -O3 warns falsely on
            // "literal" + std::string temporaries.
            if (!lines.empty())
                lines += '|';
            lines += std::to_string(n);
        }
    if (lines.empty())
    {
        ADD_FAILURE() << "no " << needle << " in src/" << file;
        return "no such check";
    }
    return "ERROR: assertion at " + RegexQuote(name) + ":(" + lines + "): " + RegexQuote(cond) + "\n";
}

} // namespace qub::test
