/*
 * Walks a run of headers, each followed by as many records as its count says, and hands each
 * record to the function that the header's command number picks from STEPS. The steps share one
 * CommandReader and take their own bytes off it, so where one step stops is where the next record
 * or header begins. A step must therefore have consumed its whole record before it reports FAILED;
 * after MALFORMED the position means nothing and the loop stops.
 */
#include "driver/commands/command_buffer.h"

#include <iterator>

#include "driver/commands/command_reader.h"
#include "driver/commands/draw/draws.h"
#include "driver/commands/draw/process_vertices.h"
#include "driver/commands/pixels/present.h"
#include "driver/commands/pixels/targets.h"
#include "driver/commands/pixels/transfers.h"
#include "driver/commands/states/geometry.h"
#include "driver/commands/states/render_state.h"
#include "driver/commands/states/stage_state.h"

namespace tessu {
namespace {

enum class Outcome { DONE, FAILED, MALFORMED };

// Reads one record and carries it out.
using Step = Outcome (*)(RenderContext&, CommandReader&);

Outcome outcome_of(Result result) { return failed(result) ? Outcome::FAILED : Outcome::DONE; }

// HANDLER is a template argument and not a parameter, so that each instance has the bare signature
// of Step and can stand in the table.
template <typename Record, Result (*HANDLER)(RenderContext&, const Record&)>
Outcome plain(RenderContext& context, CommandReader& reader) {
  const std::optional<Record> record = reader.read<Record>();
  return record ? outcome_of(HANDLER(context, *record)) : Outcome::MALFORMED;
}

template <typename Record, Result (*HANDLER)(RenderContext&, const Record&, const RectList&)>
Outcome with_rects(RenderContext& context, CommandReader& reader) {
  const std::optional<Record> record = reader.read<Record>();
  if (!record) return Outcome::MALFORMED;
  // The rectangles lie right behind the record and are taken before the handler runs, so the
  // reader is past them even if the handler fails.
  const std::optional<RectList> rects = reader.read_rects(record->rect_count);
  return rects ? outcome_of(HANDLER(context, *record, *rects)) : Outcome::MALFORMED;
}

template <typename Record>
Outcome skipped(RenderContext&, CommandReader& reader) {
  // The record has no effect, but its bytes must still be passed over, or the next header would be
  // read out of the middle of it.
  return reader.skip<Record>() ? Outcome::DONE : Outcome::MALFORMED;
}

template <bool IN_SCENE>
Outcome scene(RenderContext& context, CommandReader&) {
  // No bytes belong to this command, so the header's count merely says how often the flag is set,
  // and a count of 0 leaves it as it was.
  context.in_scene = IN_SCENE;
  return Outcome::DONE;
}

Outcome light(RenderContext& context, CommandReader& reader) {
  const std::optional<SetLightCommand> command = reader.read<SetLightCommand>();
  if (!command || command->action > LightAction::STORE_AND_DISABLE) return Outcome::MALFORMED;

  // The comparison relies on the order of LightAction: the actions from STORE_AND_ENABLE to
  // STORE_AND_DISABLE are those with a LightData behind the command.
  if (command->action >= LightAction::STORE_AND_ENABLE) {
    const std::optional<LightData> data = reader.read<LightData>();
    if (!data) return Outcome::MALFORMED;
    // A light that was refused is not switched either, lest a stale one come on in its place.
    if (failed(set_light(context, command->index, *data))) return Outcome::FAILED;
  }
  const bool on = command->action == LightAction::ENABLE || command->action == LightAction::STORE_AND_ENABLE;
  return outcome_of(enable_light(context, command->index, on));
}

// No supported format has a palette.
Outcome palette(RenderContext& context, CommandReader& reader) {
  const std::optional<SetPaletteCommand> command = reader.read<SetPaletteCommand>();
  if (!command || command->action > PaletteAction::STORE) return Outcome::MALFORMED;
  return command->action == PaletteAction::STORE ? skipped<PaletteData>(context, reader) : Outcome::DONE;
}

// In the order of Command.
constexpr Step STEPS[] = {
    scene<true>,
    scene<false>,
    with_rects<PresentCommand, present_command>,
    plain<CopyRectsCommand, copy_rects>,
    with_rects<ClearCommand, clear_targets>,
    plain<SetRenderTargetCommand, set_render_target>,
    plain<SetRenderStateCommand, set_render_state>,
    plain<TransformRecord, set_transform>,
    plain<Viewport, set_viewport>,
    plain<SetMaterialCommand, set_material>,
    skipped<uint32_t>,
    light,
    plain<SetTextureStageStateCommand, set_texture_stage_state>,
    skipped<uint32_t>,
    palette,
    plain<ProcessVerticesCommand, process_vertices>,
    plain<DrawPrimitiveCommand, draw_primitive>,
    plain<DrawIndexedPrimitiveCommand, draw_indexed_primitive>,
    plain<SetStreamSourceCommand, set_stream_source>,
    plain<SetIndicesCommand, set_indices>,
    plain<ColorFillCommand, color_fill>,
    plain<StretchRectCommand, stretch_rect>,
};
// Catches a command added at the end without its row, but not two rows that have changed places.
static_assert(std::size(STEPS) == number_of(Command::CMD_STRETCH_RECT) + 1);

}  // namespace

Result process_command_buffer(RenderContext& context, const uint8_t* buffer, uint32_t start, uint32_t end) {
  // Tested before the pointer, so an empty range succeeds even without a buffer; it also keeps end
  // - start from wrapping below zero.
  if (start >= end) return Result::OK;
  if (!buffer) return Result::E_FAIL;

  Result result = Result::OK;
  CommandReader reader(buffer + start, end - start);
  while (!reader.at_end()) {
    const std::optional<CommandHeader> header = reader.read<CommandHeader>();
    if (!header || number_of(header->command) >= std::size(STEPS)) return Result::E_FAIL;
    for (uint32_t i = 0; i < header->count; ++i) {
      const Outcome outcome = STEPS[number_of(header->command)](context, reader);
      if (outcome == Outcome::MALFORMED) return Result::E_FAIL;
      if (outcome == Outcome::FAILED) result = Result::E_FAIL;
    }
  }
  return result;
}

}  // namespace tessu
