/*
 * Turns accesses to patch data into byte addresses in the local data share and emits the loads and
 * stores for them. The first request for a base makes the stage's whole set of bases near the
 * start of the program, and later requests reuse them. Reads and writes then add a point's or
 * constant's offset to such a base. Hull outputs that are tessellation factors are written twice,
 * the second time as a message to the tessellator's memory.
 */
#include "compiler/frontend/expansions/shared_memory.h"

namespace tessu::compiler {
namespace {

constexpr int BYTES_PER_LANE = 4;
constexpr int BYTES_PER_VECTOR = 1 << BYTES_PER_VECTOR_SHIFT;

// Lanes of one system register hold the patch number of a hull program (y), that of a domain
// program (z), and the start of the factor memory (w).
constexpr IrOperand HULL_PATCH{RegisterFile::SI, 0, Swizzle::replicate(Y)};
constexpr IrOperand DOMAIN_PATCH{RegisterFile::SI, 0, Swizzle::replicate(Z)};
constexpr IrOperand FACTOR_MEMORY{RegisterFile::SI, 0, Swizzle::replicate(W)};
constexpr IrOperand OUTPUT_POINT{RegisterFile::M_RSC, 0};
constexpr IrOperand MEMORY{RegisterFile::LDS, 0};

struct FactorCounts {
  int edges;
  int inside;
};

FactorCounts factor_counts(PatchDomain domain) {
  // The rows follow the numbers of PatchDomain, so reordering that enumeration means reordering
  // them too.
  constexpr FactorCounts COUNTS[] = {{1, 1}, {3, 1}, {4, 2}};
  return COUNTS[number_of(domain)];
}

IrOperand sum(CodeBuilder& code, const Term& a, const Term& b) { return code.scalar(Opcode::INT_ADD, {a, b}); }
IrOperand product(CodeBuilder& code, const Term& a, const Term& b) { return code.scalar(Opcode::INT_MUL, {a, b}); }

IrOperand read_vector(CodeBuilder& code, const IrOperand& address) {
  const IrOperand value = code.temporary();
  // Each lane is loaded on its own, at 0, 4, 8 and 12 bytes past the address.
  for (int lane : ALL_LANES)
    code.emit(Opcode::LDS_READ, into(value, lane), {sum(code, address, lane * BYTES_PER_LANE)});
  return value;
}

// One instruction stores up to two lanes.
void write_vector(CodeBuilder& code, const IrOperand& address, const IrOperand& value, Lanes lanes) {
  // Takes the lanes from the lowest up, two at a time, and a lane left over gets a single store.
  // For x, y and w this emits a pair for x and y, then w alone at address + 12. An empty set
  // stores nothing.
  while (!lanes.empty()) {
    const int first = lanes.first();
    const IrOperand place = sum(code, address, first * BYTES_PER_LANE);
    lanes.remove(first);
    if (lanes.empty()) {
      code.emit(Opcode::LDS_WRITE, into(MEMORY), {place, splat(value, first)});
      return;
    }
    const int second = lanes.first();
    lanes.remove(second);
    // The second lane is placed by its distance in lanes from the first: x and w make one pair
    // with distance 3.
    code.emit(Opcode::LDS_WRITE_PAIR, into(MEMORY), {place, splat(value, first), splat(value, second)}).index.distance =
        second - first;
  }
}

}  // namespace

// patch_constants_ doubles as the mark that the bases exist, so both creators must set it. The
// code goes into the block behind the entry, not where the caller is building, so that accesses in
// different branches can share it. A base that the stage lacks stays empty and ends the compile
// here.
IrOperand SharedMemory::base(Base SharedMemory::*part) {
  if (!patch_constants_) {
    CodeBuilder code(*unit_->entry().successor());
    if (unit_->kind == ShaderKind::HULL) create_thread_registers(code);
    if (unit_->kind == ShaderKind::DOMAIN) create_patch_registers(code);
  }
  const Base& found = this->*part;
  if (!found) unit_->abort(ErrorCode::UNSUPPORTED);
  return *found;
}

IrOperand SharedMemory::layout_word(CodeBuilder& code, LdsLayoutWord word) const {
  // A word without a channel is one that the target's layout does not supply.
  if (!is_channel(word.channel)) unit_->abort(ErrorCode::UNSUPPORTED);
  const IrOperand buffer(RegisterFile::CB, unit_->target().traits.lds_layout.buffer_register);
  return splat(code.compute(Opcode::CONSTANT_BUFFER_READ, {buffer, word.offset}), word.channel);
}

void SharedMemory::create_thread_registers(CodeBuilder& code) {
  const StageLayout& layout = unit_->layout;
  const LdsLayout& words = unit_->target().traits.lds_layout;
  const FactorCounts counts = factor_counts(layout.domain);
  // Factors are packed one lane apiece: 4 edges and 2 inside factors take 24 bytes, so patch 2
  // begins 48 bytes in.
  factors_ = sum(code, FACTOR_MEMORY, product(code, HULL_PATCH, (counts.edges + counts.inside) * BYTES_PER_LANE));

  // The stride of an input point is known only when the program runs, so this size is a register.
  // With 3 points of 32 bytes, a patch takes 96 bytes, and patch 2 begins at 192.
  const IrOperand input_size = product(code, layout_word(code, words.element_stride), layout.input_points);
  input_points_ = product(code, HULL_PATCH, input_size);

  const IrOperand patch_count = layout_word(code, words.patch_count);
  // Marks where the next section begins, past the data of all patches and not just this one: 10
  // patches of 96 bytes end at 960.
  IrOperand end = product(code, patch_count, input_size);
  // Without output points the section takes no room and its base stays empty. With 2 vectors at
  // each of 3 points a patch takes 96 bytes, so patch 2 begins at 960 + 192 = 1152 and the section
  // ends at 1920.
  if (layout.vectors_per_output_point > 0) {
    const int output_size = layout.vectors_per_output_point * layout.output_points * BYTES_PER_VECTOR;
    output_points_ = sum(code, end, product(code, HULL_PATCH, output_size));
    end = sum(code, end, product(code, patch_count, output_size));
  }
  // With 2 constant vectors to a patch, patch 2 finds its constants at 1920 + 64 = 1984.
  patch_constants_ = sum(code, end, product(code, HULL_PATCH, layout.patch_constant_vectors * BYTES_PER_VECTOR));
}

// A domain program gets both section starts and strides from the driver's buffer, so it needs no
// patch count. Output points and factors have no base here, and asking for one ends the compile.
void SharedMemory::create_patch_registers(CodeBuilder& code) {
  const LdsLayout& words = unit_->target().traits.lds_layout;
  const auto own_part = [&](LdsLayoutWord start, LdsLayoutWord stride) {
    const IrOperand skipped = product(code, DOMAIN_PATCH, layout_word(code, stride));
    return sum(code, layout_word(code, start), skipped);
  };
  input_points_ = own_part(words.patch_base, words.patch_stride);
  patch_constants_ = own_part(words.patch_constant_base, words.patch_constant_stride);
}

IrOperand SharedMemory::read_point(CodeBuilder& code, PatchPoints points, const IrOperand& point,
                                   const IrOperand& offset) {
  const bool of_outputs = points == PatchPoints::OUTPUT;
  const IrOperand start = base(of_outputs ? &SharedMemory::output_points_ : &SharedMemory::input_points_);
  const LdsLayout& words = unit_->target().traits.lds_layout;
  // The compiler lays out output points itself and so knows their stride. That of input points
  // comes from the buffer, where hull and domain programs have separate words for it.
  const IrOperand stride =
      of_outputs
          ? code.operand_of(unit_->layout.vectors_per_output_point * BYTES_PER_VECTOR)
          : layout_word(code, unit_->kind == ShaderKind::DOMAIN ? words.domain_element_stride : words.element_stride);
  return read_vector(code, sum(code, sum(code, product(code, point, stride), offset), start));
}

IrOperand SharedMemory::read_patch_constant(CodeBuilder& code, const IrOperand& offset) {
  return read_vector(code, sum(code, offset, base(&SharedMemory::patch_constants_)));
}

void SharedMemory::write_output(CodeBuilder& code, int number, const IrOperand& offset, const IrOperand& value,
                                Lanes lanes) {
  const StageLayout& layout = unit_->layout;
  // In this phase a thread writes its own output point, which the register numbers, and no factor
  // is looked for.
  if (layout.phase == HullPhase::CONTROL_POINTS) {
    const IrOperand start = base(&SharedMemory::output_points_);
    const IrOperand point = product(code, OUTPUT_POINT, layout.vectors_per_output_point * BYTES_PER_VECTOR);
    return write_vector(code, sum(code, sum(code, point, offset), start), value, lanes);
  }
  write_vector(code, sum(code, offset, base(&SharedMemory::patch_constants_)), value, lanes);
  // Outside a hull phase the value has no second destination.
  if (layout.phase == HullPhase::NONE) return;

  // The factors of the inside follow those of the edges.
  const FactorOutputs& edges = layout.edge_factors;
  const FactorOutputs& inside = layout.inside_factors;
  if (edges.contains(number) && lanes.has(edges.lane)) {
    write_factor(code, offset, edges.first, splat(value, edges.lane));
  } else if (inside.contains(number) && lanes.has(inside.lane)) {
    // Taking the edge count off the first output makes the inside factors start behind the edges.
    // With 4 edges and inside factors from output 10, output 10 counts from 6 and lands in slot 4.
    // The difference may be negative, which the subtraction below handles.
    write_factor(code, offset, inside.first - factor_counts(layout.domain).edges, splat(value, inside.lane));
  }
}

// Each factor takes a vector among the outputs, but only a lane in the tessellator's memory.
void SharedMemory::write_factor(CodeBuilder& code, const IrOperand& offset, int first_output, const IrOperand& factor) {
  // The offset must be that of a whole vector, without its lane. Dividing by 4 turns steps of 16
  // bytes into steps of 4: an offset of 160 counted from output 6 is 64 bytes, which packs to 16.
  const IrOperand among_factors = code.scalar(Opcode::INT_SUBTRACT, {offset, first_output * BYTES_PER_VECTOR});
  const IrOperand packed = code.scalar(Opcode::SHIFT_RIGHT, {among_factors, LANES_PER_VECTOR_SHIFT});
  const IrOperand message = code.temporary();
  // The message carries the address in x and the factor in y.
  code.emit(Opcode::INT_ADD, into(message, X), {packed, base(&SharedMemory::factors_)});
  code.move(into(message, Y), factor);
  code.emit(Opcode::FACTOR_WRITE, {}, {message});
}

void SharedMemory::finish_hull_program() {
  // The barrier names as its source the memory that the stores name as their destination. Its
  // immediate tells it from the thread barrier, which shares the opcode.
  CodeBuilder(unit_->exit()).emit(Opcode::BARRIER, {RegisterFile::F_T, 0}, {MEMORY}).immediate =
      number_of(BarrierKind::MEMORY);
}

}  // namespace tessu::compiler
