// Builds a command buffer. Nothing is checked here, so that a test can say anything to the driver.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/include/d3dm/commands.h"

namespace tessu::host {

// The nearest 16.16 number.
int32_t to_fixed(float value);

// The word that stands for a state's value: an integer, a truth value, an enumerator, a float or a stage's argument.
struct StateValue {
  template <typename Number>
  constexpr StateValue(Number number) : word(static_cast<uint32_t>(number)) {}
  constexpr StateValue(StageArgument argument) : word(argument.bits) {}
  StateValue(float number) { std::memcpy(&word, &number, sizeof word); }
  StateValue(double) = delete;

  uint32_t word = 0;
};

// An operation with its arguments 1, 2 and 0, which is the order in which operations come to need them.
struct StageRule {
  StageOperation operation;
  StageArgument first = ArgumentSource::TEXTURE;
  StageArgument second = ArgumentSource::CURRENT;
  StageArgument third = ArgumentSource::CURRENT;
};

class CommandBuffer {
 public:
  void begin_scene() { add(Command::CMD_BEGIN_SCENE); }
  void end_scene() { add(Command::CMD_END_SCENE); }

  void set(RenderState state, StateValue value);
  void set(uint32_t stage, StageState state, StateValue value);
  void set_texture(uint32_t stage, ResourceHandle* texture);
  void set_colour_rule(uint32_t stage, const StageRule& rule);
  void set_alpha_rule(uint32_t stage, const StageRule& rule);

  // With Format::FIXED the numbers are sent as 16.16.
  void set_transform(TransformKind kind, const Matrix& matrix, Format number_format = Format::FLOAT);
  void set_material(const MaterialRecord& material, Format number_format = Format::FLOAT);
  // Stores the light and switches it on.
  void set_light(uint32_t index, const LightRecord& light, Format number_format = Format::FLOAT);
  void enable_light(uint32_t index, bool on);
  void set_viewport(const Viewport& viewport) { add(Command::CMD_SET_VIEWPORT, viewport); }

  void set_stream(ResourceHandle* vertices);
  void set_indices(ResourceHandle* indices);
  void draw(PrimitiveType type, uint32_t start_vertex, uint32_t primitive_count);
  void draw_indexed(const DrawIndexedPrimitiveCommand& draw) { add(Command::CMD_DRAW_INDEXED_PRIMITIVE, draw); }
  void process_vertices(const ProcessVerticesCommand& process) { add(Command::CMD_PROCESS_VERTICES, process); }

  void set_render_target(ResourceHandle* target, ResourceHandle* depth_stencil = nullptr);
  void clear_rects(uint32_t flags, const std::vector<Rect>& rects, uint32_t colour, float depth = 1,
                   uint32_t stencil = 0);
  void fill(ResourceHandle* surface, const Rect& rect, uint32_t colour);
  void copy(ResourceHandle* source, const Rect& rect, ResourceHandle* destination, int32_t x, int32_t y);
  void stretch(ResourceHandle* source, const Rect& from, ResourceHandle* destination, const Rect& to,
               Filter filter = Filter::POINT);
  void present_rects(ResourceHandle* source, const Rect& from, const Rect& to, const std::vector<Rect>& updates = {});

  // An operation of one record, given in pieces.
  template <typename... Pieces>
  void add(Command command, const Pieces&... pieces) {
    append(CommandHeader{command, 0, 1});
    (append(pieces), ...);
  }

  template <typename Piece>
  void append(const Piece& piece) {
    append_bytes(&piece, sizeof piece);
  }
  void append(const std::vector<Rect>& rects) { append_bytes(rects.data(), rects.size() * sizeof(Rect)); }
  void append_bytes(const void* bytes, size_t size);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  void discard_commands() { bytes_.clear(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace tessu::host
