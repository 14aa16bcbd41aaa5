// A film scan through the exports: the built-in step wedge in the adapter's
// frame, scanned from the window origin with the default settings in 24-bit
// colour with a straight gamma table. The frame lies at the origin with the
// holder's opaque rim just outside it and the open lamp panel beyond; once
// the rim's level (the scanner's black) is taken off, every band reads its
// transmittance against the open panel, in every colour alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "kr4vspi/kr4v_host.h"
#include "kr4vspi/kr4v_virtual.h"
#include "kr4vspi/kr4vspi.h"

namespace {

constexpr std::array<double, 8> kWedge = {0.90, 0.63, 0.45, 0.32, 0.22, 0.16, 0.11, 0.08};
// At 150 dpi the 2 x 3 in frame is 300 x 450 pixels, the rim 15 pixels wide.
constexpr int kDpi = 150;
constexpr int kFramePixels = 300;
constexpr int kFrameRows = 450;
constexpr int kRim = 15;
constexpr double kBandPixels = kFramePixels / 8.0;

class FilmScan {
public:
    FilmScan() : id_(kr4v_virtual_attach("")) { kr4v_set_system_folder(KR4V_BUILD_SYSTEM_FOLDER); }
    ~FilmScan() {
        kr4v_close();
        if (id_ >= 0) kr4v_virtual_detach(id_);
        kr4v_set_system_folder(nullptr);
    }
    FilmScan(const FilmScan&) = delete;
    FilmScan& operator=(const FilmScan&) = delete;

    // Scans 2.4 x 3.4 in from the origin under the adapter; true when every row came.
    bool scan() {
        if (id_ < 0 || kr4v_open() != 1) return false;
        gamma_.resize(3 * 4096);
        for (size_t i = 0; i < gamma_.size(); ++i) gamma_[i] = static_cast<uint16_t>((i % 4096) >> 4);
        ScanParameters p{};
        p.right = 720;
        p.bottom = 1020;
        p.resolution = kDpi;
        p.scanMode = scanModeColor24;
        p.lightSource = 1;
        p.gammaTable = gamma_.data();
        if (SetParameters(&p) != 1) return false;
        GetParameters(&report_);
        StartScanRecord start{0, nullptr};
        if (StartScan(&start) != 1) return false;
        image_.resize(size_t{report_.rowBytes} * report_.outputLines);
        uint32_t rows = 0;
        uint16_t status = statusOk;
        while (rows < report_.outputLines && status == statusOk) {
            const auto want = static_cast<uint16_t>(std::min<uint32_t>(64, report_.outputLines - rows));
            ReadDataRecord read{0, 0, want, 0, image_.data() + size_t{rows} * report_.rowBytes};
            ReadScannedData(&read);
            status = read.status;
            rows += read.rowsDelivered;
        }
        StatusRecord stop{};
        StopScan(&stop);
        return rows == report_.outputLines && report_.xResolution == kDpi;
    }

    // Mean of one colour (0 red, 1 green, 2 blue) over [x0, x1) x [y0, y1), 0..1.
    double mean(int colour, int x0, int x1, int y0, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) sum += image_[size_t(y) * report_.rowBytes + 3 * size_t(x) + colour];
        }
        return sum / ((x1 - x0) * (y1 - y0)) / 255.0;
    }

private:
    int id_;
    std::vector<uint16_t> gamma_;
    ParameterReport report_{};
    std::vector<uint8_t> image_;
};

TEST(FilmScanTest, WedgeAtTheOriginReadsItsTransmittancesInEveryColour) {
    FilmScan film;
    ASSERT_TRUE(film.scan());
    const int rowsLow = 50, rowsHigh = kFrameRows - 50;
    for (int colour = 0; colour < 3; ++colour) {
        SCOPED_TRACE(colour);
        const double black = film.mean(colour, kFramePixels + 3, kFramePixels + kRim - 3, rowsLow, rowsHigh);
        const double open = film.mean(colour, kFramePixels + kRim + 10, kFramePixels + kRim + 50, rowsLow, rowsHigh);
        EXPECT_LT(black, 0.15) << "the holder is opaque";
        // The strip's shading fits the lamp: the open panel is full scale,
        // not clipped from far above it.
        EXPECT_GT(open, 0.97);
        // The rim closes the frame at its bottom too, and the film starts
        // at the first row.
        EXPECT_NEAR(film.mean(colour, 10, 28, kFrameRows + 3, kFrameRows + kRim - 3), black, 0.02);
        EXPECT_GT(film.mean(colour, 10, 28, 0, 2), black + 0.5);
        for (size_t band = 0; band < kWedge.size(); ++band) {
            const int x0 = static_cast<int>(band * kBandPixels + 8), x1 = static_cast<int>((band + 1) * kBandPixels - 8);
            const double seen = (film.mean(colour, x0, x1, rowsLow, rowsHigh) - black) / (open - black);
            EXPECT_NEAR(seen, kWedge[band], 0.03 * kWedge[band] + 0.005) << "band " << band;
        }
    }
}

}  // namespace
