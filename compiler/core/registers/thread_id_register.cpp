/*
 * Fills a thread or group identifier with code in ENTRY as soon as its register is made. One mode
 * for the whole program says which identifiers are copied from hardware inputs, and the rest are
 * computed from other identifiers, whose registers are requested on the way and bring their own
 * code. With VECTOR_INPUTS the flat numbers come from the vectors, and in the other modes the
 * vectors come from the flat numbers, so the requests never form a circle.
 */
#include "compiler/core/registers/thread_id_register.h"

#include "compiler/core/registers/integer_division.h"

namespace tessu::compiler {
namespace {

using File = RegisterFile;

// A short program can afford to derive its identifiers.
constexpr int LONG_PROGRAM_INSTRUCTIONS = 600;

// A target that packs the identifiers overrules both options, and deriving wins if both are set.
// With neither, a count of 599 derives and 600 takes the flat inputs.
ThreadIdMode choose_mode(const ShaderUnit& unit) {
  if (unit.target().traits.packs_thread_ids) return ThreadIdMode::VECTOR_INPUTS;
  if (unit.option_enabled(Option::DERIVE_THREAD_IDS)) return ThreadIdMode::DERIVED;
  if (unit.option_enabled(Option::DIRECT_THREAD_IDS)) return ThreadIdMode::FLAT_INPUTS;
  return unit.instruction_id_count() < LONG_PROGRAM_INSTRUCTIONS ? ThreadIdMode::DERIVED : ThreadIdMode::FLAT_INPUTS;
}

class Derivation {
 public:
  Derivation(ShaderUnit& unit, Register& id) : unit_(unit), layout_(unit.layout), code_(unit.entry()), id_(id) {}

  void define(const IrOperand& input) {
    const File file = id_.file;
    const ThreadIdMode mode = layout_.thread_id_mode;
    const bool is_vector = is_one_of(file, File::I_TID, File::T_BID);
    // The order of these tests matters. A_TID is computed in every mode, so it leaves before the
    // mode could select a copy; the last two lines are reached only by flat numbers under
    // VECTOR_INPUTS.
    if (file == File::A_TID) return absolute_vector();
    if (mode == (is_vector ? ThreadIdMode::VECTOR_INPUTS : ThreadIdMode::FLAT_INPUTS)) return copy(input);
    if (is_vector) return file == File::I_TID ? unflatten_thread() : unflatten_group();
    if (mode == ThreadIdMode::DERIVED) return split_running_number({*input.value, Swizzle::replicate(X)});
    if (file == File::A_TIDF) return absolute_flat();
    file == File::I_TIDF ? flatten_thread() : flatten_group();
  }

 private:
  IrOperand other(File file) const { return unit_.registers.get_register(file, 0); }
  void copy(const IrOperand& value) { code_.move(id_, value); }

  // Where the simplifier divides by constants, the source for an expansion's result is a register that nothing writes.
  void divide(Opcode opcode, const Destination& dest, const IrOperand& number, int divisor) {
    if (!unit_.option_enabled(Option::DIVISION_BY_CONSTANTS)) {
      const DivisionResult wanted =
          opcode == Opcode::UINT_DIVIDE ? DivisionResult::QUOTIENT : DivisionResult::REMAINDER;
      return expand_integer_division(code_, dest, splat(number, X), code_.operand_of(divisor), wanted);
    }
    code_.emit(opcode, dest, {splat(number, X), divisor, code_.temporary()});
  }

  // The hardware numbers all threads in one run, in which each group is padded to a multiple of its width.
  void split_running_number(const IrOperand& number) {
    const int width = max(unit_.target().traits.thread_group_width, 1);
    // The mask rounds up correctly when the width is a power of two: 10 threads at width 4 give
    // (10 + 3) & -4 = 12. Running number 29 is then thread 29 % 12 = 5 of group 29 / 12 = 2.
    const int padded = (layout_.threads_per_group() + width - 1) & -width;
    // The running number counts the padding too, so it is the absolute number only when there is
    // none. In the example above, 29 has to become 2 * 10 + 5 = 25.
    if (id_.file == File::A_TIDF) return padded == layout_.threads_per_group() ? copy(number) : absolute_flat();
    divide(id_.file == File::I_TIDF ? Opcode::UINT_REMAINDER : Opcode::UINT_DIVIDE, id_, number, padded);
  }

  void split_into_rows(const IrOperand& flat, int columns, int rows) {
    if (rows > 1) {
      divide(Opcode::UINT_DIVIDE, into(id_, Y), flat, columns);
      divide(Opcode::UINT_REMAINDER, into(id_, X), flat, columns);
    } else {
      code_.move(into(id_, Y), 0);
      code_.move(into(id_, X), splat(flat, X));
    }
  }

  void unflatten_thread() {
    const auto [columns, rows, layers] = layout_.group_size;
    // The layer is split off first, because rows are counted within a layer. In groups of 4 * 2 *
    // 3, thread 13 has z = 13 / 8 = 1 and leaves 5, from which y = 5 / 4 = 1 and x = 5 % 4 = 1.
    IrOperand flat = other(File::I_TIDF);
    if (layers > 1) {
      const IrOperand in_layer = code_.temporary();
      divide(Opcode::UINT_DIVIDE, into(id_, Lanes("zw")), flat, columns * rows);
      divide(Opcode::UINT_REMAINDER, into(in_layer), flat, columns * rows);
      flat = in_layer;
    } else {
      code_.move(into(id_, Lanes("zw")), 0);
    }
    split_into_rows(flat, columns, rows);
  }

  void unflatten_group() {
    const IrOperand flat = splat(other(File::T_BIDF), X);
    code_.move(into(id_, Lanes("zw")), 0);
    if (layout_.dispatch_size[X] > 0) return split_into_rows(flat, layout_.dispatch_size[X], layout_.dispatch_size[Y]);

    // The width is only known at run time here, so the general expansion is used whatever the
    // option for constant divisors says.
    const IrOperand columns = splat(dispatch_size_read(), X);
    expand_integer_division(code_, into(id_, Y), flat, columns, DivisionResult::QUOTIENT);
    expand_integer_division(code_, into(id_, X), flat, columns, DivisionResult::REMAINDER);
  }

  IrOperand dispatch_size_read() {
    // The temporary is kept in the layout, so one read serves both T_BID and T_BIDF.
    if (!layout_.dispatch_size_read) {
      layout_.dispatch_size_read = &unit_.registers.new_temporary();
      code_.emit(Opcode::WINDOW_READ, *layout_.dispatch_size_read, {0}).edit_fetch().input_number =
          unit_.target().traits.thread_id_fetch_word;
    }
    return *layout_.dispatch_size_read;
  }

  // Adds x + y * row_size + z * layer_size. The sizes may be constants or lanes of a register.
  void flatten(const IrOperand& v, const Term& row_size, const Term& layer_size) {
    const IrOperand before_row =
        code_.scalar(Opcode::INT_ADD, {code_.scalar(Opcode::UINT_MUL, {splat(v, Y), row_size}),
                                       code_.scalar(Opcode::UINT_MUL, {splat(v, Z), layer_size})});
    code_.emit(Opcode::INT_ADD, id_, {splat(v, X), before_row});
  }

  void flatten_thread() {
    flatten(other(File::I_TID), layout_.group_size[X], layout_.group_size[X] * layout_.group_size[Y]);
  }

  void flatten_group() {
    const IrOperand group = other(File::T_BID);
    const std::array<int, 3>& size = layout_.dispatch_size;
    // The constants serve only if both are known; otherwise both sizes come from the read.
    if (size[X] > 0 && size[Y] > 0) return flatten(group, size[X], size[X] * size[Y]);
    const IrOperand read = dispatch_size_read();
    flatten(group, splat(read, X), code_.scalar(Opcode::UINT_MUL, {splat(read, X), splat(read, Y)}));
  }

  void absolute_vector() {
    const IrOperand thread = other(File::I_TID);
    const IrOperand group = other(File::T_BID);
    const IrOperand origin = code_.temporary();
    for (int lane : Lanes("xyz")) {
      code_.emit(Opcode::UINT_MUL, into(origin, lane), {splat(group, lane), layout_.group_size[lane]});
    }
    // Group 2 of width 8 and thread 3 give 2 * 8 + 3 = 19 in that lane. The swizzle repeats z in w
    // because the loop never writes w of origin.
    code_.emit(Opcode::INT_ADD, id_, {swizzle(origin, "xyzz"), swizzle(thread, "xyzz")});
  }

  void absolute_flat() {
    const IrOperand thread = splat(other(File::I_TIDF), X);
    const IrOperand group = splat(other(File::T_BIDF), X);
    // Multiplies by the real thread count, without the padding of the running number.
    code_.emit(Opcode::INT_ADD, id_, {code_.scalar(Opcode::UINT_MUL, {group, layout_.threads_per_group()}), thread});
  }

  ShaderUnit& unit_;
  StageLayout& layout_;
  CodeBuilder code_;
  Register& id_;
};

}  // namespace

ThreadIdRegister::ThreadIdRegister(ShaderUnit& unit, RegisterFile file, int index) : TempRegister(unit, file, index) {
  const std::optional<InputSlot> slot = unit.target().thread_id_channel(file);
  if (!slot) unit.abort(ErrorCode::NO_THREAD_ID);
  const IrOperand input(input_slot_register(slot->index), slot->swizzle);
  // The mode must be settled before the derivation, since the registers that it requests read the
  // mode too. It is chosen once and then kept, so that identifiers made later agree with this one.
  if (unit.layout.thread_id_mode == ThreadIdMode::UNDECIDED) unit.layout.thread_id_mode = choose_mode(unit);
  Derivation(unit, *this).define(input);
}

}  // namespace tessu::compiler
