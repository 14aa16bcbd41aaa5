/*
 * produceLine splits the plane-line counter into row and plane and maps the plane to a scene
 * colour through the arrangement. It then fills the line from a recorded band, the scene's
 * pattern, or sensor sampling through a per-colour recipe. Every branch advances the shared serial
 * by one, so later sampled lines get the same serials whether earlier ones were replayed or
 * sampled. The vertical sampler advances once per row, on that row's first nextLine600 call, so
 * all planes of a row sit on one line.
 */
#include "emulator/scan_stream.h"

#include <bit>
#include <cstring>

namespace kr4v::virt {

namespace {

constexpr std::array<std::array<int, 3>, 6> kPlaneOrders{{
    {3, 2, 1},
    {3, 1, 2},
    {2, 3, 1},
    {2, 1, 3},
    {1, 3, 2},
    {1, 2, 3},
}};

// Colour code 3 red, 2 green, 1 blue to the scene's colour 0 red, 1 green, 2 blue.
int sceneColour(int code) { return 3 - code; }

}  // namespace

std::array<int, 3> planeColourCodes(int arrangement) {
    // Negative arrangements and those above 4 take the last order: codes 1, 2, 3, which are blue,
    // green, red.
    return kPlaneOrders[arrangement >= 0 && arrangement < 5 ? arrangement : 5];
}

ScanStream::ScanStream(const ScanWindow& window, const StreamSettings& settings, const Scene& scene,
                       uint64_t* serial, ReplayBands* replay)
    : window_(window),
      settings_(settings),
      scene_(scene),
      serial_(serial),
      bands_(replay),
      sensorPixels_(horizontalSamplePixels(window.startPixel, window.xResolution, window.samplesPerLine())),
      samples_(window.samplesPerLine()),
      vertical_(window.yResolution, window.verticalBase()) {
    // Without replay, or with a window shorter than the band, every line is sampled and nothing is
    // recorded.
    if (bands_ == nullptr || !bands_->worthRecording(window_)) return;
    replayed_ = bands_->find(window_, settings_);
    recording_ = replayed_ == nullptr;
    if (recording_) bands_->beginRecording(window_, settings_);
}

int ScanStream::colourOfPlane(uint32_t plane) const {
    // For example, arrangement 1 gives codes {3, 1, 2}, so plane 1 is code 1, which is scene
    // colour 2 (blue).
    if (window_.planes() == 3) return sceneColour(planeColourCodes(settings_.arrangement)[plane]);
    // Single-plane windows use code 1 (blue) for layout 1 and code 2 (green) for any other layout.
    return sceneColour(window_.layout == 1 ? 1 : 2);
}

uint16_t ScanStream::onTime(int colour) const {
    const uint16_t start = settings_.exposure[2 * colour];
    const uint16_t stop = settings_.exposure[2 * colour + 1];
    // A stop at or before start gives zero on-time instead of a wrapped value: start 100 and stop
    // 40 give 0.
    return stop > start ? uint16_t(stop - start) : 0;
}

uint32_t ScanStream::nextOnTime() const {
    return onTime(colourOfPlane(planeLine_ % window_.planes()));
}

double ScanStream::startLine600() const {
    return double(window_.startLine) * 600.0 / window_.verticalBase();
}

double ScanStream::nextLine600() {
    // The line is drawn lazily so callers can ask where the next line is before producing it. The
    // flag is cleared after a row's last plane.
    if (!rowPlaced_) {
        rowLine_ = vertical_.next();
        rowPlaced_ = true;
    }
    return (double(window_.startLine) + rowLine_) * 600.0 / window_.verticalBase();
}

LineRequest ScanStream::lineRequest(int colour) const {
    LineRequest request;
    request.colour = colour;
    request.exposure = onTime(colour);
    request.afeOffset = settings_.afe[2 * colour];
    request.afeGain = settings_.afe[2 * colour + 1];
    request.light = window_.lampsOff() ? Light::Off : settings_.lampLight;
    request.sensorPixels = sensorPixels_.data();
    request.count = window_.samplesPerLine();
    request.sixteenBit = window_.sampleBytes() == 2;
    return request;
}

// One plane line of the sensor, straight into the stream's bytes.
void ScanStream::sampleInto(int colour, double line600, uint8_t* bytes) {
    std::unique_ptr<LineRecipe>& recipe = recipes_[colour];
    // The recipe is built from the first line of each colour. Settings are fixed for the stream,
    // so later lines reuse it.
    if (!recipe) recipe = std::make_unique<LineRecipe>(scene_.recipe(lineRequest(colour)));
    const float* values = nullptr;
    // With the light off, no scene row is read and the recipe gets a null values pointer.
    if (recipe->light() != Light::Off) {
        const float* row = scene_.lightRow(colour, line600, recipe->light());
        // When the recipe's pixels are contiguous, values point straight into the scene row and no
        // gather copy is made.
        if (recipe->contiguousFirstPixel() >= 0) {
            values = row + recipe->contiguousFirstPixel();
        } else {
            values_.resize(recipe->count());
            recipe->gather(row, values_.data());
            values = values_.data();
        }
    }
    const uint64_t serial = (*serial_)++;
    if (window_.sampleBytes() == 1) {
        recipe->deliver(values, serial, bytes);
        return;
    }
    recipe->deliver(values, serial, samples_.data());
    const uint32_t count = recipe->count();
    // On a little-endian host the samples already lie low byte first.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, samples_.data(), size_t{count} * 2);
    } else {
        for (uint32_t k = 0; k < count; ++k) {
            bytes[2 * k] = uint8_t(samples_[k]);
            bytes[2 * k + 1] = uint8_t(samples_[k] >> 8);
        }
    }
}

bool ScanStream::produceLine(std::vector<uint8_t>& out) {
    if (complete()) return false;
    const uint32_t planes = window_.planes();
    const uint32_t row = planeLine_ / planes;
    const uint32_t plane = planeLine_ % planes;
    const int colour = colourOfPlane(plane);
    const bool wide = window_.sampleBytes() == 2;
    const uint32_t count = window_.samplesPerLine();
    // This runs before the branches, so the vertical sampler also advances during replay and
    // pattern output.
    const double line600 = nextLine600();

    const size_t at = out.size();
    out.resize(at + window_.lineBytes);
    uint8_t* bytes = out.data() + at;
    if (replayed_ != nullptr) {
        ++*serial_;
        const size_t line = planeLine_ % bands_->bandLines(window_);
        std::memcpy(bytes, replayed_->data() + line * window_.lineBytes, window_.lineBytes);
    } else if (scene_.patternMode()) {
        ++*serial_;
        for (uint32_t k = 0; k < count; ++k) {
            const uint16_t value = Scene::patternValue(row, colour, k, wide);
            if (wide) {
                bytes[2 * k] = uint8_t(value);
                bytes[2 * k + 1] = uint8_t(value >> 8);
            } else {
                bytes[k] = uint8_t(value);
            }
        }
    } else {
        sampleInto(colour, line600, bytes);
    }
    if (recording_) {
        bands_->record(bytes);
        // Once the band is whole, the rest of this stream replays it too.
        replayed_ = bands_->find(window_, settings_);
        recording_ = replayed_ == nullptr;
    }
    ++planeLine_;
    // After the last plane of a row, the next call draws a new native line.
    if (planeLine_ % planes == 0) rowPlaced_ = false;
    return true;
}

}  // namespace kr4v::virt
