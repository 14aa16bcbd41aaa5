// Something the virtual scanner's sensor looks at: a document on the glass
// (reflectance) or a film in the adapter's frame (transmittance). Both are
// a value 0..1 per colour at a point, read a whole row at a time.
//
// Coordinates are 600-dpi units from the document's top-left corner; a
// pixel x covers [x, x + 1) and is sampled at its centre.
//
// Thread-safety: immutable after construction.
#ifndef KR4V_EMULATOR_DOCUMENT_H
#define KR4V_EMULATOR_DOCUMENT_H

#include <memory>
#include <string>

namespace kr4v::virt {

class Document {
public:
    virtual ~Document() = default;
    // Writes the values of pixels 0 .. width - 1 of row y (may be fractional,
    // 1200-dpi steps) for one colour (0 red, 1 green, 2 blue); points outside
    // the document get `background`.
    virtual void row(int colour, double y, float* out, int width, float background) const = 0;
};

// The same value everywhere.
class UniformDocument final : public Document {
public:
    explicit UniformDocument(float value) : value_(value) {}
    void row(int colour, double y, float* out, int width, float background) const override;

private:
    float value_;
};

// Builds the document a "document=" or "film=" option names: "none" gives
// nullptr; "grey:V" a uniform value; `builtIn` the built-in one ("chart" for
// documents, "wedge" for film); "page" the built-in page (documents only); anything else is a PNG file at `dpi`. On a
// file that cannot be read, returns nullptr and sets `error`.
std::unique_ptr<Document> makeDocument(const std::string& spec, const std::string& builtIn, double dpi,
                                       std::string& error);

// Parses "grey:V" with V in 0..1; false for any other text.
bool parseGreySpec(const std::string& spec, float& value);

}  // namespace kr4v::virt

#endif
