/*
 * Keeps the bound stream and index buffer in the render context, and checks each draw against them
 * before the render library sees it. TOPOLOGIES turns a primitive count into the number of
 * vertices or indices used, which is compared with what the buffers hold. Only after these checks
 * does a draw call prepare_draw and then the library, so one refused for its range costs no
 * preparation.
 */
#include "driver/commands/draw/draws.h"

#include <iterator>

#include "driver/commands/draw/preparation.h"

namespace tessu {
namespace {

// A run of n primitives uses n * each + shared elements, `shared` being the extra ones that only
// the first primitive has to bring. Four triangles take 4 * 3 + 0 = 12 elements as a list and 4 *
// 1 + 2 = 6 as a strip. The sum is made in 64 bits, so even the largest count does not overflow.
struct Topology {
  constexpr int64_t element_count(uint32_t primitives) const { return int64_t{primitives} * each + shared; }
  // How many whole primitives `elements` make.
  constexpr int64_t primitives_in(int64_t elements) const {
    return elements < each + shared ? 0 : (elements - shared) / each;
  }
  constexpr bool is_lines() const { return primitive == PwPrimitive::LINES || primitive == PwPrimitive::LINE_STRIP; }

  PwPrimitive primitive;
  uint32_t each;
  uint32_t shared;
};

// In the order of PrimitiveType.
constexpr Topology TOPOLOGIES[] = {
    {PwPrimitive::POINTS, 1, 0},    {PwPrimitive::LINES, 2, 0},          {PwPrimitive::LINE_STRIP, 1, 1},
    {PwPrimitive::TRIANGLES, 3, 0}, {PwPrimitive::TRIANGLE_STRIP, 1, 2}, {PwPrimitive::TRIANGLE_FAN, 1, 2},
};

const Topology* topology_of(PrimitiveType type) {
  // A type below POINT_LIST wraps round to a huge unsigned row, so the single comparison that
  // follows refuses values on both sides of the table.
  const uint32_t row = number_of(type) - number_of(PrimitiveType::POINT_LIST);
  return row < std::size(TOPOLOGIES) ? &TOPOLOGIES[row] : nullptr;
}

template <typename Draw>
void with_last_pixel_rule(const RenderContext& context, const Topology& topology, Draw draw) {
  const bool last_pixel = topology.is_lines() && context.state.render_states.is_on(RenderState::LAST_PIXEL);
  if (last_pixel) pw_state_enables(context.library(), PwEnable::LINE_LAST_PIXEL, true);
  draw();
  // Switched off again so that the rule does not carry over to the next draw, which may not want
  // it.
  if (last_pixel) pw_state_enables(context.library(), PwEnable::LINE_LAST_PIXEL, false);
}

// The indices themselves are not read here: the render library keeps a stray one inside the buffer.
bool promises_vertices_of(const VertexBuffer& stream, const DrawIndexedPrimitiveCommand& command) {
  const int64_t base_offset = int64_t{command.base_vertex} * stream.stride();
  // A base of -4 with a minimum index of 4 gives 0 as the first vertex, which is valid although
  // the base itself lies before the buffer.
  const int64_t first = int64_t{command.base_vertex} + command.minimum_index;
  return base_offset >= INT32_MIN && stream.holds_vertices(first, command.vertex_count);
}

// A primitive whose indices run past the buffer's end is left out, with all that follow it; -1 when not one is whole.
int64_t indices_drawn(const Topology& topology, const IndexBuffer& indices,
                      const DrawIndexedPrimitiveCommand& command) {
  const int64_t held = int64_t{indices.index_count()} - command.start_index;
  const int64_t asked = topology.element_count(command.primitive_count);
  if (asked <= held) return asked;
  const int64_t whole = topology.primitives_in(held);
  // Ten triangles of a list ask for 30 indices; if only 20 are held, 20 / 3 = 6 triangles are
  // whole and 18 indices are drawn.
  return whole > 0 ? topology.element_count(static_cast<uint32_t>(whole)) : -1;
}

}  // namespace

Result set_stream_source(RenderContext& context, const SetStreamSourceCommand& command) {
  if (command.stream >= DEVICE_CAPS.max_streams) return Result::E_FAIL;
  context.bind_stream(resource_as<VertexBuffer>(command.buffer));
  // The bind comes first, so after this failure no stream is bound and draws are refused until
  // another is set. A command without a buffer is no error.
  if (command.buffer && !context.stream()) return Result::E_FAIL;

  const bool on_screen_already = context.state.vertex_format.is_pretransformed();
  pw_state_enables(context.library(), PwEnable::CLIPPING, !on_screen_already);
  pw_state_enables(context.library(), PwEnable::VIEWPORT_TRANSFORM, !on_screen_already);
  context.state.dirty.set(Dirty::STREAM);
  return Result::OK;
}

Result set_indices(RenderContext& context, const SetIndicesCommand& command) {
  auto* indices = resource_as<IndexBuffer>(command.buffer);
  // Unlike the stream, the old indices stay bound when the new buffer is refused.
  if (command.buffer && !indices) return Result::E_FAIL;
  context.indices = indices;
  return Result::OK;
}

Result draw_primitive(RenderContext& context, const DrawPrimitiveCommand& command) {
  const Topology* topology = topology_of(command.type);
  if (!context.in_scene || !context.stream() || !topology) return Result::E_FAIL;
  const int64_t count = topology->element_count(command.primitive_count);
  if (!context.stream()->holds_vertices(command.start_vertex, count)) return Result::E_FAIL;

  if (failed(prepare_draw(context))) return Result::E_FAIL;
  with_last_pixel_rule(context, *topology, [&] {
    pw_primitive_drawarrays(context.library(), topology->primitive, command.start_vertex, count);
  });
  return Result::OK;
}

Result draw_indexed_primitive(RenderContext& context, const DrawIndexedPrimitiveCommand& command) {
  const Topology* topology = topology_of(command.type);
  const IndexBuffer* indices = context.indices;
  if (!context.in_scene || !context.stream() || !indices || !topology) return Result::E_FAIL;
  if (!promises_vertices_of(*context.stream(), command)) return Result::E_FAIL;
  if (command.start_index > indices->index_count()) return Result::E_FAIL;
  const int64_t count = indices_drawn(*topology, *indices, command);
  if (count < 0) return Result::E_FAIL;

  // The base vertex goes into the attribute offsets, so the library is given the start index and
  // the indices as they are.
  if (failed(prepare_draw(context, command.base_vertex))) return Result::E_FAIL;
  const PwIndexSource source = indices->index_source();
  with_last_pixel_rule(context, *topology, [&] {
    pw_primitive_drawelements(context.library(), topology->primitive, indices->has_wide_indices(), &source,
                              command.start_index, count);
  });
  return Result::OK;
}

}  // namespace tessu
