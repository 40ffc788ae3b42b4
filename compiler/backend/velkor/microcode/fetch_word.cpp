/*
 * Packs one vertex or texture fetch into a machine word of three 32-bit parts. Both encoders start
 * from begin_word, which turns away an operation without a hardware number or with a register
 * number outside its field, and fills in what the two kinds share. Each encoder then adds its own
 * fields to the same word, and hands an empty result straight back to its caller. Setting a field
 * keeps only the low bits of a value, which is why register numbers are tested before they are
 * stored.
 */
#include "compiler/backend/velkor/microcode/fetch_word.h"

#include "compiler/backend/velkor/microcode/hardware_opcodes.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler::velkor {
namespace {

using Operation = Field<0, 0, 5>;
using SourceRegister = Field<0, 5, 6>;
using SourceRelative = Field<0, 11, 1>;
using DestRegister = Field<0, 12, 6>;
using DestRelative = Field<0, 18, 1>;
using DestSelects = Field<1, 0, 12>;  // Three bits for each lane.
using Predicated = Field<1, 31, 1>;
using PredicateCondition = Field<2, 31, 1>;

// Codes 0 to 3 hand a lane that channel of the data, so the special cases lie above them.
constexpr uint32_t DELIVERS_ZERO = 4, DELIVERS_ONE = 5, DELIVERS_NOTHING = 7;

namespace vertex {

using AlwaysSet = Field<0, 19, 1>;
using Input = Field<0, 20, 5>;
using InputLowBits = Field<0, 25, 2>;
using LastOfGroup = Field<0, 27, 3>;
using IndexChannel = Field<0, 30, 2>;
using FormatFlags = Field<1, 12, 4>;
using Format = Field<1, 16, 6>;
using ExponentAdjust = Field<1, 24, 6>;
using Unlinked = Field<1, 30, 1>;
using Stride = Field<2, 0, 8>;
using Offset = Field<2, 8, 23>;

// Sizes in bytes are divided by this: a stride of 32 bytes is stored as 8.
constexpr int BYTES_PER_UNIT = 4;  // Of the stride and the offset.

}  // namespace vertex

namespace texture {

using Resource = Field<0, 20, 5>;
using Unnormalised = Field<0, 25, 1>;
using CoordinateX = Field<0, 26, 2>;
using CoordinateY = Field<0, 28, 2>;
using CoordinateZ = Field<0, 30, 2>;
using MagnifyFilter = Field<1, 12, 2>;
using MinifyFilter = Field<1, 14, 2>;
using MipFilter = Field<1, 16, 2>;
using AnisotropicFilter = Field<1, 18, 3>;
using ArbitraryFilter = Field<1, 21, 3>;
using VolumeMagnifyFilter = Field<1, 24, 2>;
using VolumeMinifyFilter = Field<1, 26, 2>;
using ComputesLevel = Field<1, 28, 1>;
using LevelSource = Field<1, 29, 2>;
using UsesSetGradients = Field<2, 0, 1>;
using SamplesCentre = Field<2, 1, 1>;

}  // namespace texture

// The mask is asked before the swizzle: a lane marked ZERO or ONE gets that constant whatever its
// select says, so ZERO with a select of Z gives 4. Only a RESULT lane uses its own select, which
// may itself name a constant. A select that is neither channel nor constant falls back to X, which
// keeps the code within three bits.
uint32_t dest_select_code(LaneWrite write, int select) {
  if (write == LaneWrite::NOTHING) return DELIVERS_NOTHING;
  if (write != LaneWrite::RESULT) select = write == LaneWrite::ZERO ? SELECT_ZERO : SELECT_ONE;
  if (select == SELECT_ZERO) return DELIVERS_ZERO;
  if (select == SELECT_ONE) return DELIVERS_ONE;
  return is_channel(select) ? select : X;
}

// The fields that the two kinds of fetch share.
std::optional<AluFetchWord> begin_word(const FetchOperation& operation, Swizzle select, PredicateMode predicate) {
  const std::optional<uint32_t> opcode = hardware_opcode(operation.opcode);
  // Register numbers run from 0 to 63. Without this test 64 would be stored as 0 and name another
  // register.
  if (!opcode || !SourceRegister::holds(operation.source) || !DestRegister::holds(operation.dest)) return {};

  uint32_t selects = 0;
  // Lane x takes the lowest three bits and lane w the highest. With an identity select and only x
  // and y written, the codes are 0, 1, 7 and 7, which pack to 0xFC8.
  for (int lane : ALL_LANES) selects |= dest_select_code(operation.mask[lane], select[lane]) << 3 * lane;

  // ALWAYS leaves both predicate bits clear, WHEN_FALSE sets only the first, and WHEN_TRUE sets
  // both.
  return AluFetchWord()
      .set<Operation>(*opcode)
      .set<SourceRegister>(operation.source)
      .set<SourceRelative>(operation.relative_source)
      .set<DestRegister>(operation.dest)
      .set<DestRelative>(operation.relative_dest)
      .set<DestSelects>(selects)
      .set<Predicated>(predicate != PredicateMode::ALWAYS)
      .set<PredicateCondition>(predicate == PredicateMode::WHEN_TRUE);
}

}  // namespace

std::optional<AluFetchWord> encode_vertex_fetch_word(const FetchOperation& operation, const FetchAttributes& attributes,
                                                     const VertexElementDescription& element, PredicateMode predicate) {
  using namespace vertex;
  std::optional<AluFetchWord> word = begin_word(operation, attributes.select, predicate);
  // begin_word has bits for relative registers, but a vertex fetch that asks for either gets no
  // word. Texture fetches may use both.
  if (!word || operation.relative_source || operation.relative_dest) return {};

  uint32_t format_flags = 0;
  // Gathers the lowest bit of each of the four flags, lane x first: flags 1, 0, 1, 0 become 5.
  for (int bit : ALL_LANES) format_flags |= (element.format_flags[bit] & 1) << bit;

  // The input number is stored whole, and its two lowest bits once more in a field of their own.
  // Only a fetch with a link states the size of its group, less one, so a group of three stores 2;
  // one without a link stores 0 and sets Unlinked. The attribute's offset already counts units
  // while the element's counts bytes, so 3 and 20 add up to 8.
  return word->set<AlwaysSet>(true)
      .set<Input>(attributes.input_number)
      .set<InputLowBits>(attributes.input_number)
      .set<LastOfGroup>(attributes.link ? attributes.link_count - 1 : 0)
      .set<IndexChannel>(operation.swizzle[X])
      .set<FormatFlags>(format_flags)
      .set<Format>(element.format)
      .set<ExponentAdjust>(element.exponent_adjust)
      .set<Unlinked>(!attributes.link)
      .set<Stride>(element.stride / BYTES_PER_UNIT)
      .set<Offset>(attributes.offset + element.offset / BYTES_PER_UNIT);
}

std::optional<AluFetchWord> encode_texture_fetch_word(const FetchOperation& operation,
                                                      const FetchAttributes& attributes, PredicateMode predicate) {
  using namespace texture;
  std::optional<AluFetchWord> word = begin_word(operation, attributes.select, predicate);
  // An operation that names no resource has index -1.
  if (!word || !Resource::holds(max(attributes.resource_index, 0))) return {};

  const Swizzle coordinates = operation.swizzle.filled_with_first();
  const FetchControl& control = attributes.control;
  // Operations that set fetch state override two of the control's fields below: the computed level
  // is switched on and its source is 0, whatever the control asks for.
  const bool sets_state = sets_fetch_state(operation.opcode);
  // The test above sees an index of -1 as 0 and lets it pass, but the field then holds its five
  // low bits, 31. SAMPLE and SAMPLE_GRADIENTS have the same hardware number, so UsesSetGradients
  // is what tells their words apart.
  return word->set<Resource>(attributes.resource_index)
      .set<Unnormalised>(attributes.coordinate_mode == CoordinateMode::UNNORMALISED)
      .set<CoordinateX>(coordinates[X])
      .set<CoordinateY>(coordinates[Y])
      .set<CoordinateZ>(coordinates[Z])
      .set<MagnifyFilter>(control.magnify_filter)
      .set<MinifyFilter>(control.minify_filter)
      .set<MipFilter>(control.mip_filter)
      .set<AnisotropicFilter>(control.anisotropic_filter)
      .set<ArbitraryFilter>(control.arbitrary_filter)
      .set<VolumeMagnifyFilter>(control.volume_magnify_filter)
      .set<VolumeMinifyFilter>(control.volume_minify_filter)
      .set<ComputesLevel>(sets_state ? 1 : control.computes_level)
      .set<LevelSource>(sets_state ? 0 : control.level_source)
      .set<UsesSetGradients>(operation.opcode == Opcode::SAMPLE_GRADIENTS)
      .set<SamplesCentre>(true);
}

}  // namespace tessu::compiler::velkor
