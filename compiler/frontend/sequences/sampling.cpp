// A fetch reads plain registers, so its sources are copied first; the copies vanish later wherever they can.
#include "compiler/core/context/result_writers.h"
#include "compiler/frontend/expansions/cube_coordinates.h"
#include "compiler/frontend/sequences/canned_sequences.h"

namespace tessu::compiler::sequences {
namespace {

using il::FilterToken;
using il::OffsetToken;

// Token value 0 leaves the choice to the sampler, 1 means point and 2 linear; values past the
// table also fall back on the sampler. The codes are numbered differently, so 1 becomes 0.
constexpr uint8_t filter_code(uint32_t token_filter) {
  constexpr uint8_t POINT = 0, LINEAR = 1, FROM_SAMPLER = 3;
  constexpr uint8_t CODES[] = {FROM_SAMPLER, POINT, LINEAR};
  return token_filter < sizeof CODES ? CODES[token_filter] : FROM_SAMPLER;
}

// Gathers the options of the control field and the two extra words. Without the first extra, the
// filters and the bias keep the defaults of FetchControl; without the second, the offsets are
// taken from a word of 0.
FetchControl fetch_control(const InputInstruction& input, int sampler) {
  FetchControl control;
  control.buffer_index = static_cast<uint8_t>(sampler);
  control.computes_level = !il::SampleControl::AbsoluteLevel::get(input.control);
  control.samples_centre = !il::SampleControl::WithoutCentroid::get(input.control);
  if (input.opcode == il::Opcode::SAMPLE_WITH_LEVEL) {
    control.level_source = 1 + FilterToken::SecondLevelSource::get(input.first_extra.value_or(0));
  }
  if (const std::optional<il::Token> filters = input.first_extra) {
    control.magnify_filter = filter_code(FilterToken::Magnify::get(*filters));
    control.minify_filter = filter_code(FilterToken::Minify::get(*filters));
    control.mip_filter = filter_code(FilterToken::Mip::get(*filters));
    control.anisotropic_filter = filter_code(FilterToken::Anisotropic::get(*filters));
    control.volume_magnify_filter = filter_code(FilterToken::VolumeMagnify::get(*filters));
    control.volume_minify_filter = filter_code(FilterToken::VolumeMinify::get(*filters));
    control.level_bias = FilterToken::LevelBias::get(*filters);
  }
  const OffsetToken::Lanes offsets = OffsetToken::get(input.second_extra.value_or(0));
  const bool has_depth = input.opcode != il::Opcode::SAMPLE_MULTISAMPLED;
  // A multisampled fetch takes no offset in z, so that lane keeps its default.
  for (int lane : Lanes(has_depth ? "xyz" : "xy")) control.offsets[lane] = offsets[lane];
  return control;
}

// Only a plain SAMPLE can have sampler_divides set, which is why the default case alone looks at
// it.
Opcode fetch_opcode(const Expansion& e) {
  switch (e.input.opcode) {
    case il::Opcode::SAMPLE_WITH_LEVEL:
      return il::SampleControl::AbsoluteLevel::get(e.control) ? Opcode::SAMPLE_LEVEL : Opcode::SAMPLE_BIASED;
    case il::Opcode::SAMPLE_WITH_GRADIENTS: return Opcode::SAMPLE_GRADIENTS;
    case il::Opcode::SAMPLE_MULTISAMPLED: return Opcode::SAMPLE_MULTISAMPLED;
    case il::Opcode::QUERY_SAMPLE_WEIGHTS: return Opcode::QUERY_WEIGHTS;
    default: return e.sampler_divides ? Opcode::SAMPLE_PROJECTED : Opcode::SAMPLE;
  }
}

// The range is checked before the table is indexed, so callers can pass an index straight from the
// tokens. In sample() this also covers the later test of literal_registers.
const SamplerRecord& sampler_record(const Expansion& e, int resource) {
  if (resource < 0 || resource >= e.translation.target.limits.resource_count) e.unit.abort(ErrorCode::RESOURCE_LIMIT);
  return e.unit.samplers[resource];
}

IrInstruction& new_fetch(Expansion& e, Opcode opcode, int resource, const IrOperand& coordinate) {
  IrInstruction& fetch = e.code.make(opcode, {}, {coordinate});
  fetch.edit_fetch().resource_index = resource;
  // Looking up the record also checks the index, before the resource is marked as used.
  fetch.edit_fetch().coordinate_mode = sampler_record(e, resource).coordinate_mode;
  mark_resource_used(e.unit.compiler(), resource);
  return fetch;
}

// The fetch of a kill names its resource without recording it.
IrInstruction& new_recorded_fetch(Expansion& e, Opcode opcode, int resource, const IrOperand& coordinate) {
  int& highest = e.translation.record.highest_resource_index;
  highest = max(highest, resource);
  return new_fetch(e, opcode, resource, coordinate);
}

// A query answers (dx, dy) of lane x and then (dx, dy) of lane y, so four lanes take two queries.
constexpr Swizzle ALONG_X("xzxz");
// Each pattern repeats its two lanes because the second query writes z and w: with ALONG_X those
// receive x and z of the answer, the dx of both lanes that were asked about.
constexpr Swizzle ALONG_Y("ywyw");

IrOperand derivative(Expansion& e, Swizzle direction) {
  const IrOperand v = e.code.copy(e.source(0));
  const IrOperand result = e.code.temporary();
  e.code.emit(Opcode::QUERY_GRADIENTS, into(result, Lanes("xy")), {swizzle(v, "xyxy")}).edit_fetch().select = direction;
  e.code.emit(Opcode::QUERY_GRADIENTS, into(result, Lanes("zw")), {swizzle(v, "zwzw")}).edit_fetch().select = direction;
  return result;
}

}  // namespace

void sample(Expansion& e) {
  TargetDescription& target = e.translation.target;
  const il::InstructionToken token{e.input.opcode, e.control};
  const ResourceBases bases = e.translation.resource_bases();
  const int resource = target.resource_index_of(token) + bases.resource;
  const int sampler = target.sampler_index_of(token) + bases.sampler;
  const SamplerRecord& record = sampler_record(e, resource);
  // A resource in this set is not fetched: the result is 0, and neither it nor its sampler is
  // marked as used. The test therefore has to stand before the marks.
  if (e.unit.compiler().request().literal_registers.test(resource)) return e.write(Opcode::MOVE, {0.0f});
  mark_sampler_used(e.unit.compiler(), sampler);
  target.note_resource_fetch(resource);

  // The cube expansion and the level that goes into w work on this copy, so the source itself
  // stays as the program left it.
  const IrOperand coordinate = e.code.copy(e.source(0));
  if (record.dimension == TextureDimension::CUBEMAP) expand_cube_coordinates(e.code, coordinate);
  if (e.input.opcode == il::Opcode::SAMPLE_WITH_LEVEL) e.code.move(into(coordinate, W), splat(e.source(1), W));

  IrInstruction& fetch = new_recorded_fetch(e, fetch_opcode(e), resource, coordinate);
  fetch.edit_fetch().control = fetch_control(e.input, sampler);
  if (e.input.opcode == il::Opcode::SAMPLE_WITH_GRADIENTS) {
    // The gradients follow the coordinate as sources 2 and 3.
    fetch.set_source(2, e.code.copy(e.source(1)));
    fetch.set_source(3, e.code.copy(e.source(2)));
  }
  if (e.unit.option_enabled(Option::ZERO_FETCH_OFFSET)) fetch.insert_source(e.code.compute_lane(Z, Opcode::MOVE, {0}));

  if (!record.scales_result) return e.write_fetched(fetch);
  // The scale is a constant referenced by the resource's index. The MUL is made without form_of,
  // so the sampling options in the control field cannot turn it into the strict form.
  const LiteralKey scale =
      LiteralKey::reference(number_of(ConstantKind::SAMPLE_SCALE), static_cast<uint16_t>(resource));
  e.result().write(e.code.make(Opcode::MUL, {}, {e.code.result_of(fetch), scale}));
}

void query_sample_level(Expansion& e) {
  e.write_fetched(
      new_recorded_fetch(e, Opcode::QUERY_LEVEL, il::SampleControl::Sampler::get(e.control), e.code.copy(e.source(0))));
}

void derivative_x(Expansion& e) { e.write(Opcode::MOVE, {derivative(e, ALONG_X)}); }

void derivative_y(Expansion& e) { e.write(Opcode::MOVE, {derivative(e, ALONG_Y)}); }

// Adds the magnitudes, so dx = -2 and dy = 3 give 5. This takes four queries, two for each
// direction.
void derivative_width(Expansion& e) {
  e.write(Opcode::ADD, {derivative(e, ALONG_X).abs(), derivative(e, ALONG_Y).abs()});
}

// Kills where the tested value is below zero: -0.5 is negated to 0.5, which is greater than 0,
// while 0 itself passes. If the control asks for it, the value tested is the one fetched at source
// 0 instead of source 0 itself.
void kill(Expansion& e) {
  IrOperand tested = e.source(0);
  if (il::KillControl::SamplesFirst::get(e.control)) {
    const int sampler = il::KillControl::Sampler::get(e.control);
    tested = e.code.result_of(new_fetch(e, Opcode::SAMPLE, sampler, e.code.copy(tested)));
  }
  e.code.emit(Opcode::KILL_GREATER, {RegisterFile::KN, 0}, {-tested, 0.0f});
}

}  // namespace tessu::compiler::sequences
