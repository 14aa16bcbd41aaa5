/*
 * Builds the document that a scanner option names, and supplies the simplest document, a uniform
 * value. makeDocument tries the fixed words first, taking each built-in only when builtIn matches.
 * It then tries a "grey:" value through parseGreySpec and hands any other text to the PNG loader,
 * passing back the loader's error text on failure.
 */
#include "emulator/document.h"

#include <algorithm>
#include <charconv>

#include "emulator/film_wedge.h"
#include "emulator/page_document.h"
#include "emulator/png_document.h"
#include "emulator/test_chart.h"

namespace kr4v::virt {

// Colour, row and background are ignored, so every pixel, inside or outside, gets the one value.
void UniformDocument::row(int, double, float* out, int width, float) const {
    std::fill(out, out + width, value_);
}

bool parseGreySpec(const std::string& description, float& value) {
    static constexpr std::string_view kPrefix = "grey:";
    if (description.compare(0, kPrefix.size(), kPrefix) != 0) {
        return false;
    }
    const char* first = description.data() + kPrefix.size();
    const char* last = description.data() + description.size();
    double parsed = -1;
    auto [end, ec] = std::from_chars(first, last, parsed);
    // Rejects text that does not parse, trailing text and any value outside 0..1; the negated
    // range test also rejects NaN. For example, "grey:0.5" gives 0.5, while "grey:1.5" and
    // "grey:0.5x" give false.
    if (ec != std::errc() || end != last || !(parsed >= 0.0 && parsed <= 1.0)) {
        return false;
    }
    value = static_cast<float>(parsed);
    return true;
}

std::unique_ptr<Document> makeDocument(const std::string& description, const std::string& builtIn, double dpi,
                                       std::string& error) {
    if (description == "none") {
        return nullptr;
    }
    if (description == "chart" && builtIn == "chart") {
        return std::make_unique<TestChart>();
    }
    if (description == "page" && builtIn == "chart") {
        return std::make_unique<PageDocument>();
    }
    if (description == "wedge" && builtIn == "wedge") {
        return std::make_unique<FilmWedge>();
    }
    float grey = 0;
    if (parseGreySpec(description, grey)) {
        return std::make_unique<UniformDocument>(grey);
    }
    auto png = std::make_unique<PngDocument>(description, dpi);
    if (!png->loaded()) {
        error = png->error();
        return nullptr;
    }
    return png;
}

}  // namespace kr4v::virt
