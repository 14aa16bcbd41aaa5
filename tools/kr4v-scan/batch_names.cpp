/*
 * Expands batch file patterns. One walker splits the pattern into literal characters and %d
 * fields. Each caller either notes that a field exists or prints the page number into each field.
 */
#include "batch_names.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace kr4v::tool {

namespace {

constexpr int kMaxNumberWidth = 32;

// Walks the pattern, handing each literal piece and each page-number field
// (its zero flag and width) to the callbacks.
template <typename Literal, typename Number>
void walkPattern(const std::string& pattern, Literal literal, Number number) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            literal(pattern[i]);
            continue;
        }
        size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '%') {
            literal('%');
            i = j;
            continue;
        }
        const bool zeros = j < pattern.size() && pattern[j] == '0';
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) != 0) ++j;
        if (j < pattern.size() && pattern[j] == 'd') {
            // The digits include any leading zero: "%03d" gives "03", width 3. "%d" gives an empty
            // string and width 0, so the number takes its own length.
            const int width = std::atoi(pattern.substr(i + 1, j - i - 1).c_str());
            number(zeros, width > kMaxNumberWidth ? kMaxNumberWidth : width);
            i = j;
            continue;
        }
        // A % that starts neither %% nor a digits-then-d field is kept as itself, and the
        // characters after it are copied on the following passes, so "%5s" stays "%5s".
        literal('%');
    }
}

}  // namespace

std::string defaultBatchPattern(ImageFormat format) {
    switch (format) {
        // TIFF and JPEG use the three-letter extensions, not imageFormatName's "tiff" and "jpeg";
        // other formats such as png give "out%d.png".
        case ImageFormat::tiff: return "out%d.tif";
        case ImageFormat::jpeg: return "out%d.jpg";
        default: return "out%d." + std::string(imageFormatName(format));
    }
}

bool patternNumbersPages(const std::string& pattern) {
    bool numbered = false;
    walkPattern(pattern, [](char) {}, [&](bool, int) { numbered = true; });
    return numbered;
}

std::string batchFileName(const std::string& pattern, int page) {
    std::string name;
    walkPattern(
        pattern, [&](char c) { name.push_back(c); },
        [&](bool zeros, int width) {
            char text[48];
            std::snprintf(text, sizeof text, zeros ? "%0*d" : "%*d", width, page);
            name += text;
        });
    return name;
}

}  // namespace kr4v::tool
