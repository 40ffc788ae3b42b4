// The registers of a unit, one object for each file and index, made when they are first named.
#pragma once

#include "compiler/core/ir/register.h"
#include "compiler/core/support/hash_set.h"

namespace tessu::compiler {

class RegisterTable {
 public:
  explicit RegisterTable(ShaderUnit& unit);

  Register* find_register(RegisterFile file, int index) const;
  Register& get_register(RegisterFile file, int index);
  // Shadows any register of that name.
  Register& new_register(RegisterFile file, int index);
  // A temporary that no program can name: they count down from -1.
  Register& new_temporary() { return new_register(RegisterFile::R, next_temporary_index()); }
  int next_temporary_index() { return --temporary_counter_; }

  // Those made so far; a register comes after the ones that its construction needed.
  const PtrVector<Register>& registers() const { return registers_; }
  int next_serial() { return serial_count_++; }
  int serial_count() const { return serial_count_; }
  int next_temporary_number() { return temporary_number_count_++; }
  int temporary_number_count() const { return temporary_number_count_; }
  // The registers that a loop counter or an index register addresses are numbered in order of creation, each kind on
  // its own; the outputs by loop counter and by index are one kind.
  int next_loop_relative_number(RegisterFile file);

  struct Key {
    RegisterFile file;
    int index;
  };
  // The generic outputs that are declared as position and point size are those registers.
  Key remap_pivo_to_export(Key key) const;

  int pivo_position_index = -1;
  int pivo_size_index = -1;
  int paired_literal_base = -1;  // the highest literal that the other stage of a pair names

 private:
  Key canonical(Key key) const;

  ShaderUnit* unit_;
  HashSet<Register> by_key_;
  PtrVector<Register> registers_;
  int temporary_counter_ = 0;
  int serial_count_ = 0;
  int temporary_number_count_ = 1;
  struct {
    int constants = 0;
    int inputs = 0;
    int outputs = 0;
    int temporaries = 0;
  } loop_relative_counts_;
};

}  // namespace tessu::compiler
