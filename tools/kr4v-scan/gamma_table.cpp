/*
 * Builds or reads gamma tables of three equal sections. A built table computes one section from
 * the power curve and repeats it. A loaded table takes a single section to repeat, or all three as
 * given.
 */
#include "gamma_table.h"

#include <cmath>
#include <fstream>

namespace kr4v::tool {

namespace {

constexpr int kSections = 3;

uint32_t maxOutput(int sampleBits) { return sampleBits == 16 ? 65535u : 255u; }

std::vector<uint16_t> repeatSection(std::vector<uint16_t> section) {
    std::vector<uint16_t> table;
    table.reserve(section.size() * kSections);
    for (int i = 0; i < kSections; ++i) table.insert(table.end(), section.begin(), section.end());
    return table;
}

}  // namespace

size_t gammaSectionEntries(int sampleBits) { return sampleBits == 16 ? 65536 : 4096; }

std::vector<uint16_t> buildGammaTable(double gamma, int sampleBits) {
    const size_t entries = gammaSectionEntries(sampleBits);
    const double top = maxOutput(sampleBits);
    std::vector<uint16_t> section(entries);
    for (size_t i = 0; i < entries; ++i) {
        // Maps entry i onto 0..1; with 4096 entries for 8-bit samples, entry 4095 gives 1 × 255 =
        // 255 and entry 0 gives 0.
        const double in = static_cast<double>(i) / static_cast<double>(entries - 1);
        section[i] = static_cast<uint16_t>(std::lround(std::pow(in, 1.0 / gamma) * top));
    }
    return repeatSection(std::move(section));
}

bool loadGammaTable(const std::string& path, int sampleBits, std::vector<uint16_t>& table,
                    std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read gamma table " + path;
        return false;
    }
    const size_t entries = gammaSectionEntries(sampleBits);
    std::vector<uint16_t> values;
    values.reserve(entries * kSections);
    unsigned long value = 0;
    // Reading goes one value past three sections, so an over-long file is caught by the count
    // check below rather than quietly cut short.
    while (values.size() <= entries * kSections && file >> value) {
        if (value > maxOutput(sampleBits)) {
            error = "gamma table " + path + ": value " + std::to_string(value) + " is above " +
                    std::to_string(maxOutput(sampleBits));
            return false;
        }
        values.push_back(static_cast<uint16_t>(value));
    }
    // A stop before end of file without overflow means a token was not a number; after an
    // overflow, the count message is given instead.
    if (!file.eof() && values.size() <= entries * kSections) {
        error = "gamma table " + path + ": not a list of unsigned numbers";
        return false;
    }
    // A single section is copied into red, green and blue alike.
    if (values.size() == entries) {
        table = repeatSection(std::move(values));
        return true;
    }
    if (values.size() == entries * kSections) {
        table = std::move(values);
        return true;
    }
    error = "gamma table " + path + ": needs " + std::to_string(entries) + " or " +
            std::to_string(entries * kSections) + " values for " + std::to_string(sampleBits) +
            "-bit samples";
    return false;
}

}  // namespace kr4v::tool
