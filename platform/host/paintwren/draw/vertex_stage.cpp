/*
 * Shades vertices for drawing and, separately, runs the program for its memory writes. The
 * executors call back into fetch_vertex for their inputs, which the constructor has wired to the
 * context's attachments. shade keeps its results by index and raises varying_count_ as it goes, so
 * that count is complete only after the last vertex is shaded.
 */
#include "platform/host/paintwren/draw/vertex_stage.h"

#include <algorithm>
#include <cmath>

#include "platform/host/paintwren/draw/attributes.h"
#include "platform/host/paintwren/draw/control.h"

namespace tessu::host::gpu {
namespace {

// The two programs may add in different orders.
constexpr float POSITION_TOLERANCE = 1e-4F;

// The first matching remap wins; without one, a slot feeds the input of the same number.
uint32_t input_fed_by(int32_t slot, const LinkerData& data) {
  for (uint32_t i = 0; i < data.attribute_remap_count; ++i) {
    if (data.attribute_remap[i].slot == static_cast<uint32_t>(slot)) return data.attribute_remap[i].input;
  }
  return static_cast<uint32_t>(slot);
}

bool gives_position(const Results& results, const std::string& program) {
  if (results.error.empty() && results.exports[EXPORT_POSITION].defined == ALL_LANES) return true;
  report_draw_fault(program + ": " + (results.error.empty() ? "the position is not exported whole" : results.error));
  return false;
}

bool are_close(const Float4& a, const Float4& b) {
  float scale = 1;
  // The tolerance is relative for large positions and absolute for small ones: a largest lane of
  // 500 allows a difference of 0.05, and anything up to 1 allows 0.0001.
  for (const float lane : a) scale = std::max(scale, std::abs(lane));
  for (int lane = 0; lane < LANE_COUNT; ++lane) {
    if (std::abs(a[lane] - b[lane]) > POSITION_TOLERANCE * scale) return false;
  }
  return true;
}

}  // namespace

VertexStage::VertexStage(const PwContext& context)
    : shader_(context, PwShaderType::VERTEX),
      variant_shader_(context, PwShaderType::POSITION_ONLY),
      has_variant_(context.bindings.program->binary(PwShaderType::POSITION_ONLY).is_present()),
      executor_(shader_.program, shader_.constants, *this),
      variant_executor_(variant_shader_.program, variant_shader_.constants, *this) {
  // inputs_ points into the context's attachments, so these must stay in place while the stage is
  // used. If two attachments feed one input, the later one counts.
  for (const Attachment& attachment : context.bindings.attachments) {
    const uint32_t input = input_fed_by(attachment.slot, context.bindings.program->linker_data);
    if (input < PW_VERTEX_INPUT_COUNT) inputs_[input] = &attachment.attribute;
  }
}

const Vertex* VertexStage::shade(uint32_t index) {
  // Larger indices all share the vertex at the limit, and its one entry in shaded_.
  index = std::min(index, Executor::MAX_INDEX);
  if (const auto known = shaded_.find(index); known != shaded_.end()) return &known->second;
  const Results& results = executor_.run_vertex(index);
  if (!gives_position(results, "vertex program")) return nullptr;
  const Float4& position = results.exports[EXPORT_POSITION].lanes;
  if (has_variant_ && !variant_agrees(index, position)) return nullptr;

  // The entry is made only after every check has passed, so a faulty vertex is run and reported
  // again on the next call. References into an unordered_map survive its growth, which keeps
  // earlier vertices valid.
  Vertex& vertex = shaded_[index];
  vertex.position = position;
  for (int i = 0; i < VARYING_COUNT; ++i) {
    const Value& exported = results.exports[i];
    Value varying;
    varying.merge(exported, exported.defined);
    vertex.varyings[i] = varying.lanes;
    // The highest varying counts, not how many there are: exporting only varying 5 makes this 6.
    if (exported.defined != NO_LANES) varying_count_ = std::max(varying_count_, i + 1);
  }
  return &vertex;
}

// The processor sorts primitives into tiles by the variant's positions, and loses pixels where they are wrong.
// The stand-in has no tiles, so it compares.
bool VertexStage::variant_agrees(uint32_t index, const Float4& position) {
  const Results& results = variant_executor_.run_vertex(index);
  if (!gives_position(results, "position-only variant")) return false;
  if (are_close(position, results.exports[EXPORT_POSITION].lanes)) return true;
  report_draw_fault("position-only variant: vertex " + std::to_string(index) + " is not where the program puts it");
  return false;
}

bool VertexStage::process(uint32_t source, uint32_t destination, const VertexAttributeRecord* outputs,
                          uint32_t output_count) {
  const Results& results = executor_.run_vertex(source, destination);
  if (!results.error.empty()) {
    report_draw_fault("vertex program: " + results.error);
    return false;
  }
  // Writes are carried out after the whole program has succeeded, so a fault leaves the outputs as
  // they were. Writes to a slot without an output are dropped.
  for (const MemoryWrite& write : results.memory_writes) {
    if (write.slot < output_count) write_attribute(outputs[write.slot], write.element, write.value);
  }
  return true;
}

Float4 VertexStage::fetch_vertex(uint32_t input, uint32_t index) {
  return input < PW_VERTEX_INPUT_COUNT && inputs_[input] ? read_attribute(*inputs_[input], index) : DEFAULT_VALUE;
}

}  // namespace tessu::host::gpu
