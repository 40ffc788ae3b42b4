/*
 * Checks the nesting depth, then walks the block list once and hands each block to the target's
 * emitter according to its kind. An else arm is announced before its first block, and an if that
 * only jumps is handed over whole. The constants are recorded between the last block and the
 * finishing of the words, and the target then publishes the program's information and writes its
 * output.
 */
#include "compiler/backend/emit/emit_program.h"

#include "compiler/backend/emit/code_emitter.h"
#include "compiler/backend/emit/constant_output.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

void check_nesting(const ShaderUnit& unit) {
  // A level equal to the limit passes. The last block of the list has no next and is not checked.
  for (const Block& block : unit.blocks()) {
    if (block.next() && block.level > unit.target().limits.max_nesting_depth) unit.abort(ErrorCode::NESTING_TOO_DEEP);
  }
}

// Null unless the block's predecessor is an if header that names this very block as its else arm.
// The then arm has the same predecessor, so the second test is needed.
IfHeaderBlock* header_of_else_arm(const Block& block) {
  IfHeaderBlock* header = block.predecessor() ? block.predecessor()->as<IfHeaderBlock>() : nullptr;
  return header && header->else_block == &block ? header : nullptr;
}

void emit_block(CodeEmitter& emitter, Block& block) {
  switch (block.kind()) {
    case BlockKind::SIMPLE:
    case BlockKind::ENTRY:
    case BlockKind::INLINE_FUNC_END:
    case BlockKind::BARRIER:
    case BlockKind::ANY:
    case BlockKind::MIRROR: return emitter.emit_plain_block(block);
    case BlockKind::EXIT: return emitter.emit_exit(block);
    case BlockKind::IF_HEADER:
    case BlockKind::IF_HEADER_S: return emitter.emit_if_header(block.to<IfHeaderBlock>());
    case BlockKind::IF_FOOTER:
    case BlockKind::IF_FOOTER_S: return emitter.emit_if_footer(block);
    case BlockKind::LOOP_HEADER: return emitter.emit_loop_header(block.to<LoopHeaderBlock>());
    case BlockKind::BREAK:
    case BlockKind::CONTINUE: return emitter.emit_jump(block);
    case BlockKind::LOOP_FOOTER: return emitter.emit_loop_footer(block);
    case BlockKind::POST_LOOP_FOOTER: return emitter.emit_post_loop_footer(block);
    case BlockKind::CALL_BLOCK: return emitter.emit_call(block.to<CallBlock>());
    case BlockKind::SUBR_ENTRY: return emitter.emit_subroutine_entry(block);
    case BlockKind::SUBR_EXIT: return emitter.emit_subroutine_exit(block);
    case BlockKind::JUMP_TABLE:
    // The emitter has no operation for jump tables, so they end the compile.
    case BlockKind::JUMP_TABLE_FOOTER: block.unit().abort(ErrorCode::UNSUPPORTED);
  }
}

void emit_blocks(CodeEmitter& emitter, const ShaderUnit& unit) {
  for (Block* block = unit.blocks().first(); block; block = block->next()) {
    if (IfHeaderBlock* header = header_of_else_arm(*block)) emitter.begin_else_arm(*header);

    IfHeaderBlock* header = block->as<IfHeaderBlock>();
    if (Block* jump = header ? header->jump_arm() : nullptr) {
      emitter.emit_structured_region(*header, *jump);
      // The region has covered the footer too. The loop's own step then moves past it, so header,
      // jump and footer get no further calls; going on from the header would emit the jump twice.
      block = header->footer;
    } else {
      emit_block(emitter, *block);
    }
  }
}

}  // namespace

void emit_program(ShaderUnit& unit) {
  // Comes before the emitter is created, so a unit that is nested too deeply ends before anything
  // is encoded.
  check_nesting(unit);

  TargetDescription& target = unit.target();
  CodeEmitter& emitter = target.create_code_emitter(unit);
  emit_blocks(emitter, unit);
  record_constant_definitions(unit);  // Only now, for the emitter makes literals of its own.
  // This may still end the compile when the program is too long, in which case neither call below
  // is reached.
  const Span<const uint32_t> words = emitter.finish_program();

  target.publish_program_info(unit);
  target.write_program_output(unit, words);
}

}  // namespace tessu::compiler
