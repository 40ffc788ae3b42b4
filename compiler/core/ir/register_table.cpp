#include "compiler/core/ir/register_table.h"

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

// The first of a pair of stages keeps its generic registers above those of the second.
constexpr int PAIRED_INTERFACE_OFFSET = 32;

uint32_t hash_register_key(RegisterTable::Key key) { return hash_combine(number_of(key.file), key.index); }

}  // namespace

RegisterTable::RegisterTable(ShaderUnit& unit) : unit_(&unit), by_key_(unit.arena()), registers_(unit.arena()) {}

Register* RegisterTable::find_register(RegisterFile file, int index) const {
  const Key key = canonical({file, index});
  return by_key_.find(hash_register_key(key),
                      [&](const Register& reg) { return reg.file == key.file && reg.index == key.index; });
}

Register& RegisterTable::get_register(RegisterFile file, int index) {
  Register* found = find_register(file, index);
  return found ? *found : new_register(file, index);
}

Register& RegisterTable::new_register(RegisterFile file, int index) {
  const Key key = canonical({file, index});
  Register& reg = create_register(*unit_, key.file, key.index);
  by_key_.insert(hash_register_key(key), reg);
  registers_.push_back(&reg);
  return reg;
}

int RegisterTable::next_loop_relative_number(RegisterFile file) {
  switch (file) {
    case RegisterFile::CLI: return loop_relative_counts_.constants++;
    case RegisterFile::VLI: return loop_relative_counts_.inputs++;
    case RegisterFile::TRI: return loop_relative_counts_.temporaries++;
    default: return loop_relative_counts_.outputs++;
  }
}

RegisterTable::Key RegisterTable::remap_pivo_to_export(Key key) const {
  if (key.file != RegisterFile::PIVO || key.index < 0) return key;
  if (key.index == pivo_position_index) return {RegisterFile::EP, 0};
  return key.index == pivo_size_index ? Key{RegisterFile::ES, 0} : key;
}

RegisterTable::Key RegisterTable::canonical(Key key) const {
  key = remap_pivo_to_export(key);
  if (unit_->has(UnitFlag::TRANSLATED)) return key;
  if (key.file == RegisterFile::PIVO && unit_->is_paired_stage_unflagged()) key.index += PAIRED_INTERFACE_OFFSET;
  if (key.file == RegisterFile::K && key.index >= 0 && unit_->is_paired_stage_flagged())
    key.index += paired_literal_base + 1;
  return key;
}

}  // namespace tessu::compiler
