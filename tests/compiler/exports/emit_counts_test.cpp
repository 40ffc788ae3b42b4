// The chain of writes and emits of a geometry program, built by hand.
#include "compiler/backend/exports/emit_counts.h"

#include <gtest/gtest.h>

#include "compiler/core/registers/literal_pool.h"
#include "tests/models/ir/hand_built_unit.h"
#include "tests/models/ir/verifier.h"

namespace tessu::test {
namespace {

using namespace compiler;

// Builds the chain of writes and emits of a geometry program by hand, runs the rewrite of that
// chain under an emit limit, and counts which instructions remain. Each link takes the previous
// one as its last source, beginning at start_, and rewrite() hangs the end of the chain on an
// export so that it counts as used. As every vertex brings one MUL, one MOVE and one emit, the
// counts show whether a dropped vertex took its value and its index with it.
class EmitCounts : public testing::Test, public HandBuiltUnit {
 protected:
  EmitCounts() {
    input(0);
    unit().kind = ShaderKind::GEOMETRY;
    start_ = &add(Opcode::UNDEFINED, ALL_LANES, {});
  }

  IrInstruction& link(Opcode opcode, Sources sources) {
    IrInstruction& instruction = add(opcode, ALL_LANES, sources);
    instruction.dest = {RegisterFile::MEM, 0};
    return instruction;
  }

  // The value, the index and the preceding link are the sources, in that order; the index has an
  // instruction of its own so that its removal can be counted.
  IrInstruction& write(IrInstruction& before) {
    IrInstruction& value = add(Opcode::MUL, ALL_LANES, {input(0), input(0)});
    IrInstruction& index = add(Opcode::MOVE, Lanes("x"), {int_literal(unit(), 4)});
    return link(Opcode::PASS_THROUGH, {value, index, before});
  }

  IrInstruction& vertex(IrInstruction& before, Opcode emit = Opcode::EMIT) { return link(emit, {write(before)}); }

  // The then arm continues the chain, and the else arm leaves it as it is.
  IrInstruction& perhaps(IrInstruction& before, const std::function<IrInstruction&()>& then_arm) {
    IfHeaderBlock& choice = begin_if(CompareKind::GREATER, input(0));
    IrInstruction& continued = then_arm();
    begin_else(choice);
    end_if(choice);
    return choice.footer->append(link(Opcode::PHI, {continued, before}));
  }

  void rewrite(IrInstruction& last, int emit_limit) {
    // Both sources of the export are the last link, and as a root it keeps the chain alive.
    unit().add_root(unit().exit().append(link(Opcode::EXPORT, {last, last})));
    unit().layout.emit_limit = emit_limit;
    ASSERT_EQ(run([&] { finish_kind2_output_rewrite(unit()); }), ErrorCode::NONE);
    EXPECT_EQ(verify(unit()), "");
  }

  bool count_varies() const { return unit().has(UnitFlag::EMIT_COUNT_VARIES); }

  IrInstruction* start_;
};

TEST_F(EmitCounts, VerticesBeyondTheLimitGoWithTheirValues) {
  // Three vertices against a limit of 2: the third emit and its MUL go, and since the count before
  // each vertex is known, no index move stays either.
  rewrite(link(Opcode::END_PRIMITIVE, {vertex(vertex(vertex(*start_)))}), 2);
  EXPECT_EQ(count(Opcode::EMIT), 2);
  EXPECT_EQ(count(Opcode::MUL), 2);
  EXPECT_EQ(count(Opcode::MOVE) + count(Opcode::END_PRIMITIVE), 0) << listing();
  EXPECT_FALSE(count_varies());
}

TEST_F(EmitCounts, AVertexThatMayFitStaysWithItsIndex) {
  IrInstruction& joined = perhaps(*start_, [&]() -> IrInstruction& { return vertex(*start_); });
  // Zero or one vertex may precede this one, so under a limit of 1 it may still fit and stays,
  // along with its index. The vertex in the arm always comes first and loses its move.
  rewrite(vertex(joined, Opcode::EMIT_AND_END_PRIMITIVE), 1);
  EXPECT_EQ(count(Opcode::EMIT), 2);
  EXPECT_EQ(count(Opcode::MOVE), 1);
  EXPECT_TRUE(count_varies());
}

TEST_F(EmitCounts, APhiOfOneChainGoes) {
  IrInstruction& first = vertex(*start_);
  // The vertex in the arm is the second under a limit of 1. Once it is gone, both sources of the
  // phi are the same chain, and the phi goes too.
  rewrite(perhaps(first, [&]() -> IrInstruction& { return vertex(first); }), 1);
  EXPECT_EQ(count(Opcode::EMIT), 1);
  EXPECT_EQ(count(Opcode::PHI), 0);
}

TEST_F(EmitCounts, ALoopEndsTheAnalysis) {
  LoopHeaderBlock& loop = begin_loop(3);
  IrInstruction& phi = loop.prepend(link(Opcode::PHI, {*start_}));
  // The phi must exist before the vertex that reads it, so the value coming round the loop is
  // filled in afterwards as source 2.
  phi.set_source(2, vertex(phi));
  end_loop(loop);
  // Even a limit of 0 removes nothing here, as the number of emits is not followed through a loop.
  rewrite(vertex(phi), 0);
  EXPECT_EQ(count(Opcode::EMIT), 2);
  EXPECT_TRUE(count_varies());
}

}  // namespace
}  // namespace tessu::test
