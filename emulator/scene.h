// What one line of the virtual scanner's contact image sensor sees and
// delivers: the sensor's pixels, the three LEDs or the transparency lamp, the
// analogue front end, and the document, calibration strip or film under it.
//
// Thread-safety: a Scene is immutable after construction; sampleLine may be
// called from several threads at once.
#ifndef KR4V_EMULATOR_SCENE_H
#define KR4V_EMULATOR_SCENE_H

#include <cstdint>
#include <memory>
#include <string>

namespace kr4v::virt {

// Carriage geometry of the virtual scanner, in 600-dpi sensor lines counted
// down from the home position (line 0 = sensor at home), and 600-dpi sensor
// pixels counted from the sensor's first pixel.
struct Geometry {
    static constexpr int kSensorDpi = 600;
    static constexpr int kHomeLine = 0;
    // White strip under the lid at home: calibration and shading captures
    // look here (the flatbed calibration position, 0 by default, and the 80
    // shading lines of a 1200-dpi scan fit inside). Lines above home see it too.
    static constexpr int kCalibrationStripFirstLine = 0;
    static constexpr int kCalibrationStripLastLine = 63;
    // Between the strip and the glass: the black frame of the glass.
    static constexpr int kGlassOriginLine = 80;     // document row 0
    static constexpr int kGlassOriginPixel = 0;     // document column 0
    static constexpr int kGlassWidthPixels = 5100;  // 8.5 in (216 mm)
    static constexpr int kGlassLengthLines = 7020;  // 11.7 in (297 mm)
    static constexpr int kGlassEndLine = kGlassOriginLine + kGlassLengthLines;
    // Transparency adapter: its lamp panel lights every line from home to the
    // glass end; the open panel (no film) around the adapter's calibration
    // position is the lamp's white reference.
    static constexpr int kAdapterCalibrationFirstLine = 2500;
    static constexpr int kAdapterCalibrationLastLine = 2799;  // holds 2600
    // The film frame: film seen against the lamp, ringed by an opaque holder.
    // It lies where an adapter scan of the window origin starts with the
    // default settings: line TOPADD (120) - 50 shading lines - KSTARTY (0),
    // pixel TALEFTADD (1700).
    static constexpr int kFilmFrameFirstLine = 70;
    static constexpr int kFilmFrameLines = 1800;      // 3 in
    static constexpr int kFilmFrameLeftPixel = 1700;
    static constexpr int kFilmFramePixels = 1200;     // 2 in
    static constexpr int kFilmHolderRim = 60;         // opaque rim, 0.1 in
};

enum class Light { Leds, TransparencyLamp, Off };

struct LineRequest {
    int colour = 0;                 // 0 red, 1 green, 2 blue
    double line600 = 0;             // sensor position below home, 600-dpi lines (fractional for 1200-dpi steps)
    uint16_t exposure = 0;          // this colour's exposure value (LED on-time units)
    uint8_t afeOffset = 32;         // 6-bit AFE offset code of this colour
    uint8_t afeGain = 2;            // 6-bit AFE gain code of this colour
    Light light = Light::Leds;      // Off for dark captures
    const uint16_t* sensorPixels = nullptr;  // 600-dpi sensor pixel index of each output sample
    uint32_t count = 0;
    bool sixteenBit = false;        // false: values 0..255; true: 0..65535 (value x 257 before rounding)
    uint64_t serial = 0;            // running line number, seeds the noise so runs repeat
};

// Every number of the sensor model and the document. Option keys (text of
// kr4v_virtual_attach) are listed in emulator/README.md beside each default.
struct SceneOptions {
    // Sets one option from text; false when the key is unknown or the value bad.
    bool set(const std::string& key, const std::string& value);

    // Sensor.
    uint64_t seed = 1;               // "seed": PRNU, DSNU and noise
    int sensorPixels = 5184;         // "sensor-pixels": 600-dpi pixels (>= 5120)
    double prnuSmooth = 0.08;        // "prnu": amplitude of the smooth response ripple
    double prnuPeriod = 300;         // "prnu-period": ripple is sin(pixel / period)
    double prnuScatter = 0.03;       // "prnu-scatter": per-pixel uniform +-scatter
    double dsnuLevel = 0.6;          // "dsnu": mean dark signal, counts
    double dsnuScatter = 0.5;        // "dsnu-scatter": per-pixel uniform +-scatter, counts
    // Light: counts per exposure unit on a full reflector, red, green, blue.
    double led[3] = {0.78, 0.86, 0.70};    // "led-red", "led-green", "led-blue"
    // The lamp through clear film gives what the LEDs give on the calibration
    // strip (led x strip), so the adapter's exposures and the shading taken
    // at the strip fit the film.
    double lamp[3] = {0.702, 0.774, 0.630};  // "lamp-red", "lamp-green", "lamp-blue"
    // Analogue front end: out = signal x (1 + gainSlope x gain) + darkLevel
    //                         + (offset - 32) x offsetStep + noise.
    double gainSlope = 0.0075;       // "gain-slope"
    double darkLevel = 18;           // "dark-level": output at offset 32, no signal
    double offsetStep = 4.0;         // "offset-step": output levels per offset code
    double noiseSigma = 0.7;         // "noise": standard deviation, 8-bit levels
    // What the sensor looks at.
    double stripReflectance = 0.90;  // "strip": calibration strip
    double lidReflectance = 0.80;    // "lid": lid backing around a document
    double frameReflectance = 0.04;  // "frame": glass frame between strip and glass
    std::string document = "chart";  // "document": chart | page | none | grey:R | FILE.png
    double documentDpi = 300;        // "document-dpi": resolution of a PNG document
    std::string film = "wedge";      // "film": wedge | none | grey:T | FILE.png (same dpi)
    bool pattern = false;            // "pattern": 1 = deterministic pattern stream
};

class SensorModel;
class Document;
class LineRecipe;

class Scene {
public:
    explicit Scene(const SceneOptions& options);   // loads a PNG document if asked
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool valid() const;                             // false when e.g. the PNG cannot be read
    const std::string& error() const { return error_; }  // why not valid
    bool patternMode() const { return options_.pattern; }
    const SceneOptions& options() const { return options_; }

    // One raw line of `count` samples as the sensor + AFE deliver it. A
    // stream that samples many lines with the same settings makes a
    // LineRecipe once (recipe()) and lightRow() per line instead.
    void sampleLine(const LineRequest& request, uint16_t* out) const;

    const SensorModel& sensor() const { return *sensor_; }
    // The recipe of `request`'s colour, pixels, exposure, AFE codes and light.
    LineRecipe recipe(const LineRequest& request) const;
    // What reaches each sensor pixel (sensor().pixels() values) at one
    // carriage line under `light` (not Off): reflectance or transmittance,
    // 0..1. The row lives in a buffer of the calling thread until its next call.
    const float* lightRow(int colour, double line600, Light light) const;

    // Pattern mode (option pattern=1): deterministic values for exact-byte
    // tests. 8-bit: (pixel + 3 x row + 85 x colour) mod 256. 16-bit: that
    // value in the high byte, (5 x pixel + row + 11 x colour) mod 256 in the
    // low byte, so a swapped byte order shows.
    static uint16_t patternValue(uint32_t row, int colour, uint32_t pixel, bool sixteenBit);

private:
    void reflectanceRow(int colour, double line600, float* row, int pixels) const;
    void transmittanceRow(int colour, double line600, float* row, int pixels) const;

    SceneOptions options_;
    std::string error_;
    std::unique_ptr<SensorModel> sensor_;
    std::unique_ptr<Document> document_;
    std::unique_ptr<Document> film_;
};

}  // namespace kr4v::virt

#endif
