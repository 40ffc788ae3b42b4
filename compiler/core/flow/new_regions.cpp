#include "compiler/core/flow/new_regions.h"

#include "compiler/core/flow/regions.h"

namespace tessu::compiler {
namespace {

// The ifs directly within the new one have it for their parent, and an if or a call within leaves its arms not flat.
// What lies within those ifs has a parent of its own, and the ifs have already made the arms not flat, so the walk
// steps over them: around code that ifs already guard, one after another, it takes a step for each.
void record_nesting(IfHeaderBlock& header) {
  for (Block* block = header.then_block; block != header.footer; block = block->next()) {
    if (block->is_if_header() || block->is_call_block()) header.flat_arms = false;
    IfHeaderBlock* const inner = block->as<IfHeaderBlock>();
    if (!inner) continue;
    if (inner->parent == header.parent) inner->parent = &header;
    block = inner->footer;
  }
}

}  // namespace

Block& insert_plain_block_after(Block& block) {
  ShaderUnit& unit = block.unit();
  Block& plain = unit.new_block();
  plain.level = block.level + block.is_loop_header();
  insert_block_on_edge(block, *block.successor(), plain);
  unit.insert_block_after(block, plain);
  return plain;
}

IfHeaderBlock& enclose_in_if(IrInstruction& branch, Block& first, Block& last) {
  ShaderUnit& unit = first.unit();
  IfHeaderBlock* const parent = find_enclosing_if_header(first);
  Block& before = *first.predecessor();
  first.predecessors.clear();

  auto& header = unit.new_block<IfHeaderBlock>(branch, parent, &first);
  before.successors.replace(&first, &header);
  header.predecessors.push_back(&before);
  header.else_block = &unit.new_block();
  header.set_region_level(first.level);
  insert_block_on_edge(last, *last.successor(), *header.footer);
  add_edge(header, *header.else_block);
  add_edge(*header.else_block, *header.footer);

  unit.insert_block_before(first, header);
  unit.insert_block_after(last, *header.else_block);
  unit.insert_block_after(*header.else_block, *header.footer);
  record_nesting(header);
  return header;
}

}  // namespace tessu::compiler
