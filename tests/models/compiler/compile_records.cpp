/*
 * Prepares the records that a compile reads and fills, pointing them at storage that the same
 * object owns. The constructor wires up the link info, free registers and constant tables once,
 * while set_program swaps in tokens and presets vertex inputs for each program. The pointers lead
 * into members, so the records are usable only while the object lives.
 */
#include "tests/models/compiler/compile_records.h"

#include <algorithm>

namespace tessu::test {
namespace {

template <typename Entry>
void lend(ResultConstantTables<Entry>& tables, std::vector<Entry>& storage, int capacity) {
  storage.resize(tables.TYPE_COUNT * capacity);
  for (int type = 0; type < tables.TYPE_COUNT; ++type) {
    tables.capacities[type] = capacity;
    // With a capacity of 256, type 1 starts at entry 256 and type 2 at 512. The pointers hold
    // because storage is not resized again.
    tables.entries[type] = &storage[type * capacity];
  }
}

}  // namespace

CompileRecords::CompileRecords() {
  request.link_info = &link_info;
  request.free_float_constants.set_range(3, 255);  // Above the preset literals.
  request.free_int_constants.set_range(0, 31);
  request.free_bool_constants.set_range(0, 255);

  lend(result.constant_entries, entries_, TABLE_CAPACITY);
  lend(result.constant_vectors, vectors_, TABLE_CAPACITY);
}

void CompileRecords::set_program(std::vector<uint32_t> tokens) {
  tokens_ = std::move(tokens);
  request.tokens = tokens_.data();
  request.token_capacity = tokens_.size();
  for (int8_t i = 0; i < MAX_VERTEX_INPUTS; ++i) result.vertex.inputs[i] = {LinkageUsage::POSITION, i, -1, -1};
}

void CompileRecords::link_to(const CompileResult& pixel_result) {
  link_info.mode = LinkMode::LINKED;
  link_info.pixel_input_count = pixel_result.pixel.input_count;
  std::copy_n(pixel_result.pixel.inputs, MAX_LINKAGE_RECORDS, link_info.pixel_inputs);
}

RenderStateRecord& CompileRecords::render_state() {
  link_info.render_state = &render_state_;
  return render_state_;
}

}  // namespace tessu::test
