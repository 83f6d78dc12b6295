#pragma once
// The project's C++ sources as the layer, member-name and ownership checks read them: a file's
// text, and its code line by line without comments, its literals emptied ("" and ''), so that a
// brace, a semicolon or a word in a text or a comment counts for nothing.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sourcetext {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// What a line's reading leaves open for the next: a block comment, or a raw string with its end.
struct ReadState {
    bool inComment = false;
    std::string rawEnd;
    bool open() const { return inComment || !rawEnd.empty(); }
};

// The code of one line without its comments and with its literals emptied; block comments and
// raw strings may run over lines.
inline std::string codeOf(const std::string& line, ReadState& state) {
    std::string code;
    for (size_t i = 0; i < line.size();) {
        if (state.open()) {
            const std::string end = state.inComment ? "*/" : state.rawEnd;
            const size_t at = line.find(end, i);
            if (at == std::string::npos)
                return code;
            i = at + end.size();
            state.inComment = false;
            state.rawEnd.clear();
            continue;
        }
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        const char before = i > 0 ? line[i - 1] : ' ';
        if (c == '/' && next == '/')
            break;
        if (c == '/' && next == '*') {
            state.inComment = true;
            i += 2;
        } else if (c == 'R' && next == '"' &&
                   (!isWordChar(before) || std::string("LuU8").find(before) != std::string::npos)) {
            const size_t open = line.find('(', i + 2);
            if (open == std::string::npos)
                return code;
            state.rawEnd = ")" + line.substr(i + 2, open - i - 2) + "\"";
            code += "\"\"";
            i = open + 1;
        } else if (c == '"' || (c == '\'' && !(std::isdigit(static_cast<unsigned char>(before)) && isWordChar(next)))) {
            // A quote after a digit, before a word character, is a digit separator (1'000).
            size_t j = i + 1;
            while (j < line.size() && line[j] != c)
                j += line[j] == '\\' ? 2 : 1;
            code += c;
            code += c;
            i = j + 1;
        } else {
            code += c;
            ++i;
        }
    }
    return code;
}

// The code of a text, a line each (the line of index i is line i + 1), carriage returns dropped.
inline std::vector<std::string> codeLinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    ReadState state;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(codeOf(line, state));
    }
    return lines;
}

} // namespace sourcetext
