// The calls that set the processor going. Each has finished by the time it returns.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/host/paintwren/draw/attributes.h"
#include "platform/host/paintwren/draw/control.h"
#include "platform/host/paintwren/draw/pipeline.h"

namespace tessu {

using namespace host;

namespace {

bool has_program(const PwContext& context) {
  return context.bindings.program && context.bindings.program->binary(PwShaderType::VERTEX).is_present();
}

void draw(const PwContext& context, PwPrimitive primitive, const std::vector<uint32_t>& indices) {
  // Without a vertex binary or a colour target the draw does nothing, which upholds what
  // Pipeline's constructor requires. The pipeline lives for this one draw.
  if (has_program(context) && context.colour_target) gpu::Pipeline(context).draw(primitive, indices);
}

// How much of a range lies before `end`.
uint32_t count_before(size_t end, uint32_t first, uint32_t count) {
  // With end 10, first 8 and count 5 the result is 2. Testing first < end beforehand keeps end -
  // first from wrapping below zero.
  return first < end ? static_cast<uint32_t>(std::min<size_t>(count, end - first)) : 0;
}

uint32_t count_of_attached(const PwContext& context, uint32_t first, uint32_t count) {
  // The longest attachment decides, since shorter ones still read as defaults past their end. With
  // nothing attached the end stays 0, and no vertex is left.
  uint32_t end = 0;
  for (const Attachment& attached : context.bindings.attachments) {
    end = std::max(end, gpu::end_of_vertices(attached.attribute));
  }
  return count_before(std::min(end, gpu::Executor::MAX_INDEX), first, count);
}

template <typename Index>
std::vector<uint32_t> read_indices(const PwIndexSource& source, uint32_t first, uint32_t count) {
  const PwVbo& buffer = *source.buffer;
  // The client's copy is read only when there is one and the buffer's cache is not valid.
  const void* bytes = buffer.cache_valid || !source.client_copy ? buffer.bytes.data() : source.client_copy;
  // Only whole indices count: 7 bytes hold three 16-bit ones, and the odd byte is dropped.
  std::vector<Index> indices(count_before(buffer.bytes.size() / sizeof(Index), first, count));
  if (!indices.empty()) {
    std::memcpy(indices.data(), static_cast<const uint8_t*>(bytes) + first * sizeof(Index),
                indices.size() * sizeof(Index));
  }
  return {indices.begin(), indices.end()};
}

}  // namespace

void pw_primitive_drawarrays(PwContext* context, PwPrimitive primitive, uint32_t first_vertex, uint32_t vertex_count) {
  // admit_call stands first, so that it sees the call even while drawing is off.
  if (!admit_call(__func__, primitive, first_vertex, vertex_count) || !is_drawing()) return;
  std::vector<uint32_t> indices(count_of_attached(*context, first_vertex, vertex_count));
  // A first vertex of 5 and a count of 3 give the indices 5, 6 and 7.
  std::iota(indices.begin(), indices.end(), first_vertex);
  draw(*context, primitive, indices);
}

void pw_primitive_drawelements(PwContext* context, PwPrimitive primitive, bool wide_indices,
                               const PwIndexSource* indices, uint32_t first_index, uint32_t index_count) {
  if (!admit_call(__func__, primitive, wide_indices, first_index, index_count) || !is_drawing()) return;
  const auto read = wide_indices ? read_indices<uint32_t> : read_indices<uint16_t>;
  // Without an index buffer nothing is drawn.
  if (indices->buffer) draw(*context, primitive, read(*indices, first_index, index_count));
}

void pw_process_vertices(PwContext* context, uint32_t first_source, uint32_t first_destination, uint32_t vertex_count,
                         uint32_t output_count, const VertexAttributeRecord* outputs) {
  if (!admit_call(__func__, first_source, first_destination, vertex_count, output_count)) return;
  if (!is_drawing() || !has_program(*context)) return;
  gpu::VertexStage stage(*context);
  // Source vertices past the end of the attachments are not processed, so their destinations are
  // not visited.
  const uint32_t count = count_of_attached(*context, first_source, vertex_count);
  for (uint32_t i = 0; i < count; ++i) {
    // A false result ends the whole call, and nothing undoes the vertices before it.
    if (!stage.process(first_source + i, first_destination + i, outputs, output_count)) return;
  }
}

}  // namespace tessu
