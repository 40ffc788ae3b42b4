// Cuts primitives down to the view volume: -w <= x <= w, -w <= y <= w, 0 <= z <= w.
// An edge is always cut from its inner end, so that neighbours that share it get the very same new vertex.
#pragma once

#include <vector>

#include "platform/host/paintwren/draw/vertex.h"

namespace tessu::host::gpu {

bool is_in_view(const Vertex& point);
// False when nothing is left.
bool clip_line(Vertex& from, Vertex& to);
void clip_polygon(std::vector<Vertex>& polygon);

}  // namespace tessu::host::gpu
