#include "tests/models/hostile/hostile_commands.h"

namespace tessu::test {
namespace {

constexpr uint32_t MOST_OPERATIONS = 24;
constexpr uint32_t MOST_RECORDS = 3;
constexpr uint32_t USUAL_ELEMENTS = 8;
constexpr uint32_t USUAL_STAGE = 3;
constexpr uint32_t USUAL_LIGHT = 8;

class CommandWriter {
 public:
  CommandWriter(Choices& choices, const std::vector<host::Resource>& resources)
      : choices_(choices), resources_(resources) {}

  std::vector<uint8_t> write() {
    for (uint32_t left = choices_.below(MOST_OPERATIONS); left > 0 && !choices_.exhausted(); --left) {
      const Command command = choose_command();
      const auto count = static_cast<uint16_t>(choices_.rarely() ? choices_.below(MOST_RECORDS + 1) : 1);
      buffer_.append(CommandHeader{command, 0, count});
      for (int record = 0; record < count; ++record) write_record(command);
    }
    if (!choices_.rarely()) return buffer_.bytes();

    write_broken_promise();
    std::vector<uint8_t> bytes = buffer_.bytes();
    bytes.resize(bytes.size() - choices_.byte() % bytes.size());
    return bytes;
  }

 private:
  // States and draws are where the depth lies.
  Command choose_command() {
    if (choices_.below(2) == 0) {
      return choices_.pick({Command::CMD_SET_RENDER_STATE, Command::CMD_SET_TEXTURE_STAGE_STATE,
                            Command::CMD_DRAW_PRIMITIVE, Command::CMD_DRAW_INDEXED_PRIMITIVE});
    }
    return static_cast<Command>(choices_.below(number_of(Command::CMD_STRETCH_RECT) + 1));
  }

  // An unknown operation, or one that counts records or rectangles which do not follow.
  void write_broken_promise() {
    const auto command = static_cast<Command>(choices_.byte());
    buffer_.append(CommandHeader{command, 0, choices_.up_to<uint16_t>(MOST_RECORDS)});
    if (command == Command::CMD_CLEAR) buffer_.append(ClearCommand{CLEAR_COLOUR, 0, 0, 0, choices_.bits()});
    if (command == Command::CMD_PRESENT) buffer_.append(PresentCommand{handle(), rect(), rect(), choices_.bits()});
  }

  void write_record(Command command) {
    switch (command) {
      case Command::CMD_BEGIN_SCENE:
      case Command::CMD_END_SCENE: return;
      case Command::CMD_PRESENT: return write_with_rects(PresentCommand{handle(), rect(), rect()});
      case Command::CMD_COPY_RECTS:
        return buffer_.append(CopyRectsCommand{handle(), rect(), handle(), coordinate(), coordinate()});
      case Command::CMD_CLEAR:
        return write_with_rects(ClearCommand{choices_.byte(), choices_.bits(), choices_.real(), elements()});
      case Command::CMD_SET_RENDER_TARGET: return buffer_.append(SetRenderTargetCommand{handle(), handle()});
      case Command::CMD_SET_RENDER_STATE:
        return buffer_.append(SetRenderStateCommand{choices_.up_to(RenderState{RENDER_STATE_COUNT}), state_value()});
      case Command::CMD_SET_TRANSFORM: return write_transform();
      case Command::CMD_SET_VIEWPORT:
        return buffer_.append(Viewport{extent(), extent(), extent(), extent(), choices_.real(), choices_.real()});
      case Command::CMD_SET_MATERIAL:
        return buffer_.append(SetMaterialCommand{choices_.reals<MaterialRecord>(), number_format()});
      case Command::CMD_IGNORED_10:
      case Command::CMD_IGNORED_13: return buffer_.append(elements());
      case Command::CMD_SET_LIGHT: return write_light();
      case Command::CMD_SET_TEXTURE_STAGE_STATE: return write_stage_state();
      case Command::CMD_SET_PALETTE: return write_palette();
      case Command::CMD_PROCESS_VERTICES:
        return buffer_.append(ProcessVerticesCommand{elements(), elements(), elements(), handle(),
                                                     choices_.up_to(ProcessMode::COMPUTED_ONLY)});
      case Command::CMD_DRAW_PRIMITIVE:
        return buffer_.append(DrawPrimitiveCommand{primitive(), elements(), elements()});
      case Command::CMD_DRAW_INDEXED_PRIMITIVE:
        return buffer_.append(
            DrawIndexedPrimitiveCommand{primitive(), coordinate(), elements(), elements(), elements(), elements()});
      case Command::CMD_SET_STREAM_SOURCE:
        return buffer_.append(SetStreamSourceCommand{choices_.up_to(0u), handle(), elements()});
      case Command::CMD_SET_INDICES: return buffer_.append(SetIndicesCommand{handle(), 0});
      case Command::CMD_COLOR_FILL: return buffer_.append(ColorFillCommand{choices_.bits(), handle(), rect()});
      case Command::CMD_STRETCH_RECT:
        return buffer_.append(
            StretchRectCommand{handle(), rect(), handle(), rect(), choices_.up_to(Filter::ANISOTROPIC)});
    }
  }

  template <typename Record>
  void write_with_rects(Record record) {
    record.rect_count = choices_.below(MOST_RECORDS + 1);
    buffer_.append(record);
    for (uint32_t i = 0; i < record.rect_count; ++i) buffer_.append(rect());
  }

  void write_transform() {
    buffer_.append(choices_.up_to(TransformKind::TEXTURE_3));
    buffer_.append(choices_.rarely() ? IDENTITY_MATRIX : choices_.reals<Matrix>());
    buffer_.append(number_format());
  }

  void write_light() {
    const SetLightCommand command{choices_.up_to(USUAL_LIGHT), choices_.up_to(LightAction::STORE_AND_DISABLE)};
    buffer_.append(command);
    if (command.action < LightAction::STORE_AND_ENABLE) return;
    LightData data{choices_.reals<LightRecord>(), number_format()};
    data.light.type = choices_.up_to(LightType::DIRECTIONAL);
    buffer_.append(data);
  }

  void write_stage_state() {
    SetTextureStageStateCommand command{
        choices_.up_to<uint16_t>(USUAL_STAGE), choices_.up_to(StageState::RESULT_ARGUMENT), {handle()}};
    if (command.state != StageState::TEXTURE) command.value = state_value();
    buffer_.append(command);
  }

  void write_palette() {
    const SetPaletteCommand command{elements(), choices_.up_to(PaletteAction::STORE)};
    buffer_.append(command);
    if (command.action == PaletteAction::STORE) buffer_.append(PaletteData{});
  }

  uint32_t state_value() {
    const uint32_t small = choices_.up_to(number_of(ArgumentSource::SPECULAR));
    switch (choices_.below(8)) {
      case 0: return choices_.up_to(number_of(StageOperation::BLEND_BY_ARGUMENT));
      case 1: return bits_of(choices_.real());
      case 2:
        return small |
               choices_.pick({StageArgument::COMPLEMENT, StageArgument::REPLICATE_ALPHA, TRANSFORM_PROJECTED,
                              number_of(CoordinateGeneration::NORMAL), number_of(CoordinateGeneration::POSITION),
                              number_of(CoordinateGeneration::REFLECTION)});
      default: return small;
    }
  }

  ResourceHandle* handle() { return choose_resource(choices_, resources_); }
  Rect rect() { return choose_rect(choices_); }
  int32_t coordinate() { return choices_.up_to(USUAL_ELEMENTS) - 2; }
  uint32_t extent() { return choices_.up_to(USUAL_EXTENT); }
  uint32_t elements() { return choices_.up_to(USUAL_ELEMENTS); }
  PrimitiveType primitive() { return choices_.up_to(PrimitiveType::TRIANGLE_FAN); }
  Format number_format() {
    return choices_.rarely() ? choices_.up_to(Format::FIXED) : choices_.pick({Format::FLOAT, Format::FIXED});
  }

  Choices& choices_;
  const std::vector<host::Resource>& resources_;
  host::CommandBuffer buffer_;
};

}  // namespace

Rect choose_rect(Choices& choices) {
  constexpr int32_t USUAL_CORNER = 3;
  return {choices.up_to(USUAL_CORNER), choices.up_to(USUAL_CORNER), choices.up_to(USUAL_EXTENT),
          choices.up_to(USUAL_EXTENT)};
}

host::Resource choose_resource(Choices& choices, const std::vector<host::Resource>& resources) {
  const size_t index = choices.below(resources.size() + 1);
  return index < resources.size() ? resources[index] : host::Resource{};
}

std::vector<uint8_t> choose_commands(Choices& choices, const std::vector<host::Resource>& resources) {
  return CommandWriter(choices, resources).write();
}

}  // namespace tessu::test
