/*
 * Picks a scan mode's row converter and reader procedure. Line art and both grey depths use the
 * mono reader, and both colour depths use the colour reader, each with its own converter.
 */
#include "interface/mode_routines.h"

#include "imaging/color24_converter.h"
#include "imaging/color48_converter.h"
#include "imaging/color_reader.h"
#include "imaging/gray_converter.h"
#include "imaging/line_art_converter.h"
#include "imaging/mono_reader.h"
#include "kr4vspi/kr4vspi.h"

namespace kr4v {

ModeRoutines modeRoutines(uint16_t scanMode) {
    switch (scanMode) {
        case scanModeLineArt: return {&lineArtConverter, &monoReader};
        case scanModeGray8:
        case scanModeGray16: return {&grayConverter, &monoReader};
        case scanModeColor24: return {&color24Converter, &colorReader};
        case scanModeColor48: return {&color48Converter, &colorReader};
        // readScannedData treats a null converter as the end of the scan.
        default: return {nullptr, nullptr};
    }
}

}  // namespace kr4v
