// Helpers shared by the editing tests: reading the screen and the trace.
#pragma once

#include "machine/screen.h"

#include <functional>
#include <sstream>
#include <streambuf>
#include <string>

namespace sv::test {

// Characters of one text row from `col` on (1-based), `len` of them or to the
// row's end.
inline std::string textAt(const Screen& screen, int row, int col, int len = -1) {
    std::string out;
    const int last = len < 0 ? screen.columns() : std::min(screen.columns(), col + len - 1);
    for (int c = col; c <= last; ++c) out += static_cast<char>(screen.cell(row, c).ch);
    return out;
}

// The row's text with trailing blanks dropped.
inline std::string rowText(const Screen& screen, int row) {
    std::string s = textAt(screen, row, 1);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

inline int countLines(const std::string& trace, const std::string& op) {
    std::istringstream in(trace);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        auto space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, std::string::npos, op) == 0) ++n;
    }
    return n;
}

// A trace stream that hands every finished line to a callback as it is
// written, so a test can look at the screen at the moment of an operation.
class TraceWatch : public std::streambuf {
public:
    explicit TraceWatch(std::function<void(const std::string&)> onLine) : onLine_(std::move(onLine)) {}
    std::ostream stream{this};

protected:
    int overflow(int c) override {
        if (c == '\n') {
            onLine_(line_);
            line_.clear();
        } else if (c != EOF) {
            line_ += static_cast<char>(c);
        }
        return c;
    }

private:
    std::function<void(const std::string&)> onLine_;
    std::string line_;
};

}  // namespace sv::test
