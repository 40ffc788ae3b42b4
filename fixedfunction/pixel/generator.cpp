/*
 * Writes the pixel program that a key describes. Textures are sampled first, then the active
 * stages run in order, each reading the result of the one before through current_, and specular
 * and fog are applied to the last result. Since current_ is only a description of where the
 * running colour lives, replacing it costs no instruction. Two small fixed programs that need no
 * key follow at the end.
 */
#include "fixedfunction/pixel/generator.h"

#include <optional>

#include "fixedfunction/common/varyings.h"
#include "fixedfunction/emit/emitter.h"
#include "fixedfunction/pixel/constants.h"

namespace tessu::fft {
namespace {

// Must stay within TempAllocator::MAX_REGISTERS.
constexpr int TEMPORARY_COUNT = 63;
constexpr Register RESULT(RegisterType::PIXEL_COLOUR, 0);

constexpr Source FOG_COLOUR = constant(PixelConstantLayout::FOG_COLOUR);
constexpr Source NO_VISIBILITY = constant(PixelConstantLayout::FOG_NUMBERS).x();
constexpr Source FULL_VISIBILITY = constant(PixelConstantLayout::FOG_NUMBERS).y();
constexpr Source LOG2_E = constant(PixelConstantLayout::FOG_NUMBERS).z();
constexpr Source FOG_START = constant(PixelConstantLayout::FOG_PARAMETERS).x();
constexpr Source FOG_SCALE = constant(PixelConstantLayout::FOG_PARAMETERS).y();
constexpr Source FOG_OFFSET = constant(PixelConstantLayout::FOG_PARAMETERS).z();
constexpr Source FOG_END = constant(PixelConstantLayout::FOG_PARAMETERS).w();

class PixelGenerator {
 public:
  // The key is held by reference and must outlive the generator. The layout is made before any
  // code, as operands take their constant numbers from it.
  PixelGenerator(const PixelProgramKey& key, TokenVector& tokens)
      : key_(key), constants_(assign_pixel_constants(key)), code_(tokens, il::ShaderType::PIXEL, TEMPORARY_COUNT) {}

  FftResult generate() {
    declare_inputs();
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
      // All sampling is done before the first stage is combined, so texels_ is filled by the time
      // value_of looks into it.
      if (key_.reads(stage, ArgumentSource::TEXTURE)) sample(stage);
    }
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
      if (key_.is_active(stage)) combine(stage);
    }
    if (key_.adds_specular) add_specular();
    if (key_.fog.kind != FogKind::NONE) blend_with_fog();
    write_result();
    return code_.finish();
  }

 private:
  void declare_inputs() {
    // Declared in every program, because the running colour starts as diffuse and value_of falls
    // back on it.
    code_.declare_pixel_input(varying::DIFFUSE);
    if (reads_specular()) code_.declare_pixel_input(varying::SPECULAR);
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
      if (!key_.reads(stage, ArgumentSource::TEXTURE)) continue;
      code_.declare_pixel_input(varying::coordinates(stage));
      code_.declare_sampler(stage);
    }
    if (key_.fog.kind == FogKind::VERTEX) code_.declare_pixel_input(varying::FOG_FACTOR);
    if (key_.fog.kind == FogKind::TABLE) code_.declare_pixel_input(varying::FOG_DEPTH);
  }

  bool reads_specular() const {
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
      if (key_.reads(stage, ArgumentSource::SPECULAR)) return true;
    }
    return key_.adds_specular;
  }

  void sample(int stage) {
    // A variable and not a scratch: the texel has to survive until its stage is combined.
    const Register texel = code_.variable(TempKind::FULL);
    code_.sample(texel, sampled_coordinates(stage),
                 il::SampleControl::Sampler::encode(stage) | il::SampleControl::Generated::encode(true));
    texels_[stage] = texel;
  }

  // The sample divides by what it reads in w, so the divisor is read there.
  Source sampled_coordinates(int stage) const {
    const Source coordinates = varying::coordinates(stage);
    const il::Divisor divisor = key_.divisor(stage);
    if (divisor == il::Divisor::NONE) return coordinates;
    const Selector lane = divisor == il::Divisor::Y   ? Selector::Y
                          : divisor == il::Divisor::Z ? Selector::Z
                                                      : Selector::W;
    // For Divisor::Y, coordinates (6, 2, 0, 1) are read as (6, 2, 0, 2), so x and y come out as 3
    // and 1.
    return coordinates.swizzled(Selector::X, Selector::Y, Selector::Z, lane).divided_by_w();
  }

  void combine(int stage) {
    const auto& [colour, alpha] = key_.stages[stage];
    // The result gets a register of its own and current_ is changed only at the end. The alpha
    // formula therefore still reads the previous stage's result, not the colour that this stage
    // has just written.
    const Register result = code_.variable(TempKind::FULL);
    evaluate(result.xyz(), colour, stage);
    if (colour.arithmetic == Arithmetic::DOT_PRODUCT) {
      // A dot product is one number for all lanes, so it also becomes alpha and the stage's own
      // alpha formula is ignored.
      code_.move(result.w(), result.x());
    } else {
      evaluate(result.w(), alpha, stage);
    }
    current_ = result;
  }

  // Writes one formula into the given lanes, scaled and then held to 0..1. Argument 0 matters only
  // to the three-operand forms, and its role differs: it is the weight in BLEND, where weight 0.25
  // between 1 and 0 gives 0.25, but the addend in MULTIPLY_ADD.
  void evaluate(const Register& lanes, const StageFormula& formula, int stage) {
    const Register d = lanes.saturated(il::Scale{formula.doublings});
    const auto a = [&](int index) { return operand(formula.argument(index), stage); };
    switch (formula.arithmetic) {
      case Arithmetic::FIRST: return code_.move(d, a(1));
      case Arithmetic::SECOND: return code_.move(d, a(2));
      case Arithmetic::PRODUCT: return code_.multiply(d, a(1), a(2));
      case Arithmetic::SUM: return code_.add(d, a(1), a(2));
      case Arithmetic::SIGNED_SUM: return code_.add(d, a(1), a(2).biased());
      case Arithmetic::DIFFERENCE: return code_.subtract(d, a(1), a(2));
      case Arithmetic::BLEND: return code_.blend(d, a(0), a(1), a(2));
      case Arithmetic::MULTIPLY_ADD: return code_.multiply_add(d, a(1), a(2), a(0));
      case Arithmetic::DOT_PRODUCT:
        // Colours store signed vectors moved into 0..1, and the bias brings them back to
        // -0.5..0.5. Each product is then a quarter of its true size, which the factor 4 makes
        // good: (1, 0.5, 0.5) with itself gives 0.25, then 1. This scale takes the place of the
        // formula's doublings.
        return code_.dot3_of_colours(lanes.saturated(il::Scale::TIMES_4), a(1).biased(), a(2).biased());
    }
  }

  Source operand(StageArgument argument, int stage) const {
    const Source value = value_of(argument.source(), stage);
    // Alpha is replicated before the complement, so an alpha of 0.25 reads as 0.75 in every lane.
    const Source selected = argument.replicates_alpha() ? value.w() : value;
    return argument.is_complemented() ? selected.complemented() : selected;
  }

  Source value_of(ArgumentSource source, int stage) const {
    switch (source) {
      case ArgumentSource::CURRENT: return current_;
      // Relies on generate having sampled this stage; the optional is empty for a stage whose key
      // reads no texture.
      case ArgumentSource::TEXTURE: return *texels_[stage];
      case ArgumentSource::FACTOR: return constant(constants_.factor(stage));
      case ArgumentSource::SPECULAR: return varying::SPECULAR;
      default: return varying::DIFFUSE;
    }
  }

  // Held to 0..1 like every stage's result, lest fog blend from beyond white.
  void add_specular() {
    const Register sum = code_.variable(TempKind::FULL);
    // Specular is narrowed to xyz, which reads as 0 in w, so the sum keeps the alpha of the
    // running colour.
    code_.add(sum.saturated(), current_, varying::SPECULAR.xyz());
    current_ = sum;
  }

  // Alpha is fogged with the rest.
  void blend_with_fog() {
    const Scratch factor = code_.scratch(TempKind::ONE_LANE);
    if (key_.fog.kind == FogKind::TABLE) {
      compute_table_fog(factor);
    } else {
      code_.move(factor, varying::FOG_FACTOR.x());
    }
    // An interpolated factor or a fog curve can leave 0..1, and the blend below would then
    // overshoot either colour.
    code_.clamp(factor, factor, NO_VISIBILITY, FULL_VISIBILITY);

    // The factor still holds its lane here, so this lands in another register and the first write
    // cannot destroy the factor.
    const Register fogged = code_.variable(TempKind::FULL);
    code_.add(fogged, current_, -FOG_COLOUR);
    code_.multiply(fogged, factor, fogged);
    // Computes fog + factor * (colour - fog). For colour 1, fog 0.2 and factor 0.25 that is 0.2 +
    // 0.25 * 0.8 = 0.4; factor 1 leaves the colour as it was and factor 0 gives pure fog.
    code_.add(fogged, FOG_COLOUR, fogged);
    current_ = fogged;
  }

  void compute_table_fog(const Register& factor) {
    const Source depth = key_.fog.distance == FogDistance::W ? varying::FOG_DEPTH.w() : varying::FOG_DEPTH.z();
    if (key_.fog.curve == FogCurve::LINEAR) {
      // FOG_OFFSET multiplies the depth and FOG_SCALE is added. The line counts only between start
      // and end, as the two branches overwrite it elsewhere. Their order matters when end lies
      // before start: a depth between them meets both conditions, and the later one leaves no
      // visibility.
      code_.multiply_add(factor, FOG_OFFSET, depth, FOG_SCALE);
      code_.when(depth < FOG_START, [&] { code_.move(factor, FULL_VISIBILITY); });
      code_.when(depth >= FOG_END, [&] { code_.move(factor, NO_VISIBILITY); });
      return;
    }
    if (key_.fog.curve == FogCurve::EXPONENTIAL_SQUARED) {
      // Only the depth is squared, so FOG_OFFSET has to hold the coefficient of the squared depth.
      code_.multiply(factor, depth, depth);
      code_.multiply(factor, FOG_OFFSET, factor);
    } else {
      code_.multiply(factor, FOG_OFFSET, depth);
    }
    // The instruction raises 2, not e, to a power, hence the factor 1 / ln 2. An exponent of -1
    // becomes about -1.443, and 2 to that power is 0.368, which is 1 / e. Nothing here negates the
    // exponent, so its sign comes from FOG_OFFSET.
    code_.multiply(factor, LOG2_E, factor);
    code_.exp2(factor, factor);
  }

  void write_result() {
    // The running colour is a temporary once a stage, specular or fog has produced it. Otherwise
    // it is still the diffuse input, which goes out by a plain move.
    if (current_.type() == RegisterType::TEMPORARY) {
      code_.move_colour(RESULT, current_);
    } else {
      code_.move(RESULT, current_);
    }
  }

  const PixelProgramKey& key_;
  const PixelConstantLayout constants_;
  Emitter code_;
  // Indexed by stage and set only for those that were sampled.
  std::optional<Source> texels_[STAGE_COUNT];
  Source current_ = varying::DIFFUSE;
};

}  // namespace

FftResult generate_pixel_program(const PixelProgramKey& key, TokenVector& tokens) {
  return PixelGenerator(key, tokens).generate();
}

FftResult generate_fixed_pixel_program_1(TokenVector& tokens) {
  Emitter code(tokens, il::ShaderType::PIXEL, TEMPORARY_COUNT);
  // Register 0 is named directly, without the allocator, which is sound because nothing else in
  // this program takes a temporary.
  code.move(temporary(0), constant(0));
  code.move(RESULT, temporary(0));
  return code.finish();
}

FftResult generate_fixed_pixel_program_2(TokenVector& tokens) {
  constexpr uint32_t MODES = il::PixelInputControl::ModeA::encode(true) | il::PixelInputControl::ModeB::encode(true);
  constexpr Source COORDINATES = varying::coordinates(0);
  Emitter code(tokens, il::ShaderType::PIXEL, TEMPORARY_COUNT);
  code.declare_pixel_input(COORDINATES, MODES);
  code.declare_sampler(0);
  // Only x and y of the coordinates are read; y also fills the last two lanes.
  code.sample(temporary(0), COORDINATES.swizzled(Selector::X, Selector::Y, Selector::Y, Selector::Y),
              il::SampleControl::Sampler::encode(0));
  code.move(RESULT, temporary(0));
  return code.finish();
}

}  // namespace tessu::fft
