/*
 * Turns the texture stages of a pipeline state into the formulas and flags that a draw needs. For
 * each stage that may take part, usage_of has formula_of work out both halves: a table gives the
 * arithmetic, arguments_of the operands, and canonical their final spelling. The flags are then
 * read off the result. Two facts travel along the stages, whether an active one has come before
 * and whether the cascade has ended.
 */
#include "driver/state/stage_usage.h"

#include <array>

namespace tessu {
namespace {

using Arguments = std::array<StageArgument, StageFormula::ARGUMENT_COUNT>;

enum class Half { COLOUR, ALPHA };

struct OperationRow {
  StageOperation operation;
  Arithmetic arithmetic;
  uint8_t doublings = 0;
};

// The doublings are powers of two, so 1 scales by 2 and 2 by 4. The blends share one formula and
// differ in the a0 that arguments_of puts in.
constexpr OperationRow OPERATIONS[] = {
    {StageOperation::DISABLE, Arithmetic::FIRST},
    {StageOperation::SELECT_ARGUMENT_1, Arithmetic::FIRST},
    {StageOperation::SELECT_ARGUMENT_2, Arithmetic::SECOND},
    {StageOperation::MODULATE, Arithmetic::PRODUCT},
    {StageOperation::MODULATE_2X, Arithmetic::PRODUCT, 1},
    {StageOperation::MODULATE_4X, Arithmetic::PRODUCT, 2},
    {StageOperation::ADD, Arithmetic::SUM},
    {StageOperation::ADD_SIGNED, Arithmetic::SIGNED_SUM},
    {StageOperation::ADD_SIGNED_2X, Arithmetic::SIGNED_SUM, 1},
    {StageOperation::SUBTRACT, Arithmetic::DIFFERENCE},
    {StageOperation::ADD_SMOOTH, Arithmetic::MULTIPLY_ADD},
    {StageOperation::BLEND_DIFFUSE_ALPHA, Arithmetic::BLEND},
    {StageOperation::BLEND_TEXTURE_ALPHA, Arithmetic::BLEND},
    {StageOperation::BLEND_FACTOR_ALPHA, Arithmetic::BLEND},
    {StageOperation::BLEND_TEXTURE_ALPHA_PREMULTIPLIED, Arithmetic::MULTIPLY_ADD},
    {StageOperation::DOT_PRODUCT, Arithmetic::DOT_PRODUCT},
    {StageOperation::MULTIPLY_ADD, Arithmetic::MULTIPLY_ADD},
    {StageOperation::BLEND_BY_ARGUMENT, Arithmetic::BLEND},
};

// Null for an operation that this half does not offer.
const OperationRow* row_of(StageOperation operation, Half half) {
  // On null, formula_of keeps the arithmetic that this half had before.
  if (operation == StageOperation::DOT_PRODUCT && half == Half::ALPHA) return nullptr;
  for (const OperationRow& row : OPERATIONS) {
    if (row.operation == operation) return &row;
  }
  return nullptr;
}

StageArgument alpha_of(ArgumentSource source) { return {source, StageArgument::REPLICATE_ALPHA}; }
// Flips the bit instead of setting it, so an argument that is already complemented turns back into
// the plain one.
StageArgument one_minus(StageArgument argument) { return StageArgument(argument.bits ^ StageArgument::COMPLEMENT); }

// Some operations are a general formula with arguments of their own choosing.
Arguments arguments_of(const Combiner& combiner, bool has_texture) {
  const auto [a0, a1, a2] = combiner.arguments;
  switch (combiner.operation) {
    case StageOperation::DISABLE:
      // A disabled half passes on its first argument. Falling back to CURRENT keeps a missing
      // texture from counting as read, which would take the whole stage out of a draw.
      return {a0, a1.source() == ArgumentSource::TEXTURE && !has_texture ? ArgumentSource::CURRENT : a1, a2};
    // a1 + (1 - a1) a2 is a1 + a2 - a1 a2, so 0.5 and 0.5 give 0.75.
    case StageOperation::ADD_SMOOTH: return {a1, one_minus(a1), a2};
    case StageOperation::BLEND_DIFFUSE_ALPHA: return {alpha_of(ArgumentSource::DIFFUSE), a1, a2};
    case StageOperation::BLEND_TEXTURE_ALPHA: return {alpha_of(ArgumentSource::TEXTURE), a1, a2};
    case StageOperation::BLEND_FACTOR_ALPHA: return {alpha_of(ArgumentSource::FACTOR), a1, a2};
    case StageOperation::BLEND_TEXTURE_ALPHA_PREMULTIPLIED:
      return {a1, one_minus(alpha_of(ArgumentSource::TEXTURE)), a2};
    default: return {a0, a1, a2};
  }
}

// One spelling for each meaning, so that equal stages share a program.
StageArgument canonical(StageArgument argument, Half half, bool is_first_stage) {
  const ArgumentSource source = argument.source();
  // Before the first active stage nothing has produced a current colour, so CURRENT means diffuse
  // there, as does any source beyond SPECULAR.
  const bool is_diffuse = source > ArgumentSource::SPECULAR || (source == ArgumentSource::CURRENT && is_first_stage);
  const uint32_t modifiers = StageArgument::COMPLEMENT | (half == Half::COLOUR ? StageArgument::REPLICATE_ALPHA : 0);
  return {is_diffuse ? ArgumentSource::DIFFUSE : source, argument.bits & modifiers};
}

StageFormula formula_of(const TextureStage& stage, Half half, bool is_first_stage) {
  const Combiner& combiner = half == Half::COLOUR ? stage.colour : stage.alpha;
  // Starts from the stored formula, so that a half without a table row keeps both its arithmetic
  // and its doublings. The arguments are replaced either way.
  StageFormula formula = half == Half::COLOUR ? stage.usage.formulas.colour : stage.usage.formulas.alpha;
  if (const OperationRow* row = row_of(combiner.operation, half)) {
    formula.arithmetic = row->arithmetic;
    formula.doublings = row->doublings;
  }
  const Arguments arguments = arguments_of(combiner, stage.has_texture);
  for (int index = 0; index < StageFormula::ARGUMENT_COUNT; ++index) {
    // What is read depends on the arithmetic, so this has to follow the lookup: SELECT_ARGUMENT_1,
    // for one, keeps index 1 and zeroes the other two.
    formula.arguments[index] = formula.reads(index) ? canonical(arguments[index], half, is_first_stage).bits : 0;
  }
  return formula;
}

StageUsage usage_of(const TextureStage& stage, bool is_first_stage, bool processes_vertices, bool cascade_ended) {
  // An idle stage has its flags off but carries its old formulas on, so that a later draw can
  // still fall back on their arithmetic.
  StageUsage idle;
  idle.formulas = stage.usage.formulas;
  if (!stage.is_enabled() || cascade_ended) return idle;

  StageUsage usage;
  usage.formulas = {formula_of(stage, Half::COLOUR, is_first_stage), formula_of(stage, Half::ALPHA, is_first_stage)};
  usage.reads_texture = stage_uses_argument(usage.formulas, ArgumentSource::TEXTURE);
  usage.reads_diffuse = stage_uses_argument(usage.formulas, ArgumentSource::DIFFUSE);
  usage.reads_specular = stage_uses_argument(usage.formulas, ArgumentSource::SPECULAR);
  // Processing vertices samples nothing, so there a stage takes part whether or not it has a texture.
  usage.active = processes_vertices || stage.has_texture || !usage.reads_texture;
  return usage.active ? usage : idle;
}

}  // namespace

void analyse_stages(PipelineState& state) {
  bool is_first_stage = true;
  bool cascade_ended = false;
  for (TextureStage& stage : state.stages) {
    // The stages up to the first whose colour is disabled take part, whatever those after it hold: in a draw they are
    // combined, and processing writes the coordinates of those alone.
    cascade_ended |= stage.colour.operation == StageOperation::DISABLE;
    // Runs after the flag is updated, so the stage whose colour is disabled is itself left out.
    stage.usage = usage_of(stage, is_first_stage, state.processing.active, cascade_ended);
    // A skipped stage produces nothing: if stage 0 lacks the texture that it reads in a draw,
    // stage 1 still takes CURRENT as diffuse.
    if (stage.usage.active) is_first_stage = false;
  }
}

}  // namespace tessu
