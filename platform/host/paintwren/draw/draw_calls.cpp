#include "platform/host/paintwren/context.h"

namespace tessu {

using namespace host;

void pw_primitive_drawarrays(PwContext*, PwPrimitive primitive, uint32_t first_vertex, uint32_t vertex_count) {
  admit_call(__func__, primitive, first_vertex, vertex_count);
}

void pw_primitive_drawelements(PwContext*, PwPrimitive primitive, bool wide_indices, const PwIndexSource*,
                               uint32_t first_index, uint32_t index_count) {
  admit_call(__func__, primitive, wide_indices, first_index, index_count);
}

void pw_process_vertices(PwContext*, uint32_t first_source, uint32_t first_destination, uint32_t vertex_count,
                         uint32_t output_count, const VertexAttributeRecord*) {
  admit_call(__func__, first_source, first_destination, vertex_count, output_count);
}

}  // namespace tessu
