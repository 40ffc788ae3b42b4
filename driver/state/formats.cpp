/*
 * Answers every question about a format from one constant table, indexed by the format's number.
 * The helpers in the header read their sizes, masks and kinds from the row that describe_format
 * returns, so a changed row affects allocation, locking and screen copies alike.
 */
#include "driver/state/formats.h"

#include <iterator>

namespace tessu {
namespace {

constexpr Flags<FormatKind> COLOUR{FormatKind::SURFACE, FormatKind::COLOUR};
constexpr Flags<FormatKind> DEPTH{FormatKind::SURFACE, FormatKind::DEPTH};
// Depth formats with stencil keep the depth flag, so a test for depth finds them too: 0x01 | 0x04
// | 0x80 = 0x85.
constexpr Flags<FormatKind> DEPTH_STENCIL = DEPTH | FormatKind::STENCIL;
// These rows have no masks, so format_has_alpha is false for them, yet is_colour_format is true.
constexpr FormatDescriptor PACKED = {16, 0, 0, 0, 0, COLOUR | FormatKind::PACKED};

// The rows must stand in the order of the format numbers, because the position is the only link
// between the two; the names beside them are just comments. RGB_565, for instance, is read from
// row 4.
constexpr FormatDescriptor FORMATS[] = {
    {},                                                // NONE
    {24, 0xff0000, 0xff00, 0xff, 0, COLOUR},           // RGB_888
    {32, 0xff0000, 0xff00, 0xff, 0xff000000, COLOUR},  // ARGB_8888
    {32, 0xff0000, 0xff00, 0xff, 0, COLOUR},           // XRGB_8888
    {16, 0xf800, 0x7e0, 0x1f, 0, COLOUR},              // RGB_565
    {16, 0x7c00, 0x3e0, 0x1f, 0, COLOUR},              // XRGB_1555
    {16, 0x7c00, 0x3e0, 0x1f, 0x8000, COLOUR},         // ARGB_1555
    {16, 0xf00, 0xf0, 0xf, 0xf000, COLOUR},            // ARGB_4444
    {8, 0xe0, 0x1c, 0x3, 0, COLOUR},                   // RGB_332
    {16, 0xe0, 0x1c, 0x3, 0xff00, COLOUR},             // ARGB_8332
    {16, 0xf00, 0xf0, 0xf, 0, COLOUR},                 // XRGB_4444
    {16, 0xff, 0, 0, 0xff00, COLOUR},                  // ALPHA_8_PALETTE_8
    {8, 0xff, 0, 0, 0, COLOUR},                        // PALETTE_8
    {8, 0, 0, 0, 0xff, COLOUR},                        // ALPHA_8
    PACKED,                                            // VIDEO_1
    PACKED,                                            // VIDEO_2
    PACKED,                                            // COMPRESSED_1
    PACKED,                                            // COMPRESSED_2
    PACKED,                                            // COMPRESSED_3
    PACKED,                                            // COMPRESSED_4
    PACKED,                                            // COMPRESSED_5
    {32, 0xffffffff, 0, 0, 0, DEPTH},                  // DEPTH_32
    {16, 0xfffe, 0x1, 0, 0, DEPTH_STENCIL},            // DEPTH_15_STENCIL_1
    {32, 0xffffff00, 0xff, 0, 0, DEPTH_STENCIL},       // DEPTH_24_STENCIL_8
    {16, 0xffff, 0, 0, 0, DEPTH},                      // DEPTH_16
    {32, 0xffffff00, 0, 0, 0, DEPTH},                  // DEPTH_24
    {32, 0xffffff00, 0xf, 0, 0, DEPTH_STENCIL},        // DEPTH_24_STENCIL_4
    {16, 0xffff, 0, 0, 0, FormatKind::INDEX},          // INDEX_16
    {32, 0xffffffff, 0, 0, 0, FormatKind::INDEX},      // INDEX_32
    {0, 0, 0, 0, 0, FormatKind::VERTEX},               // VERTEX_DATA
    {32, 0, 0, 0, 0, FormatKind::NUMBER},              // FLOAT
    {32, 0, 0, 0, 0, FormatKind::NUMBER},              // FIXED
};
// Catches a row too many or too few, but not two rows that have changed places.
static_assert(std::size(FORMATS) == number_of(Format::FIXED) + 1);

}  // namespace

const FormatDescriptor& describe_format(Format format) {
  // A number past the last format reads row 0, which has zero bits, no masks and no kinds, so its
  // bytes per pixel are 0 and every kind test fails. The reference is to static data and stays
  // valid.
  return FORMATS[number_of(format <= Format::FIXED ? format : Format::NONE)];
}

}  // namespace tessu
