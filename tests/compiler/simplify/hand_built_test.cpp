// The rules for operations that no program for the Velkor target has: integers, two-source branches and memory.
#include "compiler/core/registers/code_builder.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/frontend/completion/implicit_operands.h"
#include "tests/compiler/simplify/simplifier_fixture.h"

namespace tessu::test {
namespace {

using namespace compiler;
using Op = Opcode;

// Program text only serves as a frame here: a test compiles a small body, replaces one of its
// instructions with code built by hand, and then checks both the values and the instructions left.
class HandBuilt : public SimplifierFixture {
 protected:
  // The code works on r, which starts as the bits of t0. Its result is hashed into a number that floats hold exactly.
  void expect_integers_kept(const std::function<void(CodeBuilder& code, const IrOperand& r)>& write) {
    // The floor is just an instruction that is easy to find. It becomes a plain move so that the
    // bits of t0 reach r without rounding.
    expect_kept("floor r0, t0", Op::FLOOR, [&](IrInstruction& placeholder) {
      placeholder.change_opcode(Op::MOVE);
      const IrOperand r = *placeholder.dest.value;
      CodeBuilder code = CodeBuilder::after(placeholder);
      write(code, r);
      // The high word of a product with 2039 lies between 0 and 2038, well within the integers
      // that a float holds exactly. The INT_MAD before it mixes the low bits of r into the high
      // ones, so that a wrong low bit can show too.
      const IrOperand hash = code.compute(Op::UINT_MUL_HIGH, {code.compute(Op::INT_MAD, {r, 0x61c88646, r}), 2039});
      code.emit(Op::UINT_TO_FLOAT, into(r), {hash});
    });
  }

  static IrOperand integers(CodeBuilder& code, const ChannelValues& values) {
    return literal_operand(code.unit(), literal_keys(LiteralKind::INTEGER, values));
  }

  // r = r.wzyx / d, so that a lowering that writes r too early shows.
  static void divide(CodeBuilder& code, Opcode opcode, const IrOperand& r, const ChannelValues& d, Lanes lanes) {
    const IrOperand x = swizzle(r, "wzyx"), divisor = integers(code, d);
    const Opcode general = opcode == Op::UINT_DIVIDE ? Op::UINT_DIVIDE_DIRECT : Op::UINT_REMAINDER_DIRECT;
    // The third source is the general division, computed beforehand. It is what remains when the
    // constant divisor is not used, and it is left without a reader when it is.
    code.emit(opcode, into(r, lanes), {x, divisor, code.compute(general, {x, divisor})});
  }

  // Leaves out instructions without a reader, such as the general division that divide() computes
  // in advance.
  int used(Opcode opcode) const {
    return count_if([&](const IrInstruction& i) { return i.is(opcode) && !i.is_unused(); });
  }

  // Takes bits, so that t0 can hold integers, -0.0 or NaN patterns. Call it before the code is
  // run. The setting stays until the next call replaces it.
  void give_t0(const ChannelValues& bits) {
    adjust_environment = [bits](Environment& environment) {
      Vector4& t0 = environment.inputs[{Slot::Usage::TEXTURE_COORDINATE, 0}];
      for (int lane : ALL_LANES) t0[lane] = float_of(bits[lane]);
    };
  }
};

TEST_F(HandBuilt, IntegerIdentities) {
  // An identity has to hold in every lane, so the OR with a 1 in lane z stays. Factors may differ
  // by lane if they are powers of two: 2, 4, 1 and 16 are shifts by 1, 2, 0 and 4. The 3 in the
  // next product rules that out.
  const struct {
    Opcode opcode;
    ChannelValues constant;
    int left;
  } cases[] = {
      {Op::INT_ADD, {0, 0, 0, 0}, 0},     {Op::XOR, {0, 0, 0, 0}, 0},       {Op::OR, {0, 0, 1, 0}, 1},
      {Op::SHIFT_RIGHT, {0, 0, 0, 0}, 0}, {Op::INT_MUL, {1, 1, 1, 1}, 0},   {Op::UINT_MUL, {8, 8, 8, 8}, 0},
      {Op::INT_MUL, {2, 4, 1, 16}, 0},    {Op::UINT_MUL, {2, 3, 0, 16}, 1}, {Op::INT_SUBTRACT, {0, 0, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    expect_integers_kept([&](CodeBuilder& code, const IrOperand& r) {
      code.emit(c.opcode, into(r), {swizzle(r, "yzwx"), integers(code, c.constant)});
    });
    EXPECT_EQ(count(c.opcode), c.left) << listing();
  }
}

TEST_F(HandBuilt, OffsetsAreMergedAndMultipliedOut) {
  enable(Option::INTEGER_FORMS);
  // The swizzles check that offsets follow their lanes. Lane x ends as (r.z + 2) * 9 + 10, which
  // is r.z * 9 + 28, so one addition at the end is enough.
  expect_integers_kept([&](CodeBuilder& code, const IrOperand& r) {
    code.emit(Op::INT_ADD, into(r), {swizzle(r, "yzwx"), integers(code, {1, 2, 3, 4})});
    code.emit(Op::INT_MUL, into(r), {swizzle(r, "zzxy"), integers(code, {3, 5, 7, 9})});
    code.emit(Op::INT_ADD, into(r), {swizzle(r, "wzyx"), integers(code, {10, 20, 30, 40})});
  });
  EXPECT_EQ(used(Op::INT_ADD), 1) << listing();
}

TEST_F(HandBuilt, DivisionByConstantsIsExactAtTheLargestMultiple) {
  for (const uint32_t d : {0u, 1u, 3u, 7u, 8u, 14u, 641u, 0x7fffffffu, 0x80000001u, 0xc0000002u, 0xfffffffbu}) {
    // The guard keeps the test itself from dividing by zero. For d = 7 this is 613566756 * 7 =
    // 4294967292.
    const uint32_t multiple = d == 0 ? 0 : UINT32_MAX / d * d;
    // A quotient that is off by one shows most easily around a large multiple: for d = 7,
    // 4294967291 must give 613566755 and the next number 613566756. With d = 0 the subtractions
    // wrap to UINT32_MAX.
    give_t0({multiple - 1, multiple, UINT32_MAX, d - 1});
    for (const Opcode opcode : {Op::UINT_DIVIDE, Op::UINT_REMAINDER}) {
      SCOPED_TRACE(d);
      expect_integers_kept([&](CodeBuilder& code, const IrOperand& r) {
        divide(code, opcode, r, {d, d, d, d}, ALL_LANES);
      });
      // Neither the opcode nor a general division that is still read may be left, and that
      // includes d = 0.
      EXPECT_EQ(count(opcode) + used(Op::UINT_DIVIDE_DIRECT) + used(Op::UINT_REMAINDER_DIRECT), 0) << listing();
    }
  }
}

TEST_F(HandBuilt, DivisionLaneByLaneOrByItsExpansion) {
  const auto by_three_divisors = [&](CodeBuilder& code, const IrOperand& r) {
    // Lane y is not written, so its divisor of 1 plays no part and r.y must come through
    // unchanged. Lanes x and w read each other's old values.
    divide(code, Op::UINT_DIVIDE, r, {7, 1, 10, 4}, Lanes("xzw"));
  };
  expect_integers_kept(by_three_divisors);
  EXPECT_EQ(used(Op::UINT_DIVIDE_DIRECT), 0) << listing();

  // Without the option the division falls back on the third source, so the opcode itself is gone
  // and the general division is in use.
  disable(Option::DIVISION_BY_CONSTANTS);
  expect_integers_kept(by_three_divisors);
  EXPECT_EQ(count(Op::UINT_DIVIDE), 0);
  EXPECT_EQ(used(Op::UINT_DIVIDE_DIRECT), 1);
}

TEST_F(HandBuilt, AFloatThatIsNotNegativeMayBeANegativeInteger) {
  // These are 0.0 and -0.0, whose integer values are 0 and the least integer.
  give_t0({0, SIGN_BIT, 0, SIGN_BIT});
  expect_integers_kept([&](CodeBuilder& code, const IrOperand& r) {
    // |r| * -1.5 is not positive, so its negation is not negative as a float. For r = 0 it is
    // -0.0, though, whose bits are a negative integer, so the outer select must stay. The inner
    // one tests the constant -5 and is decided as 7.
    const IrOperand minus_zero = -code.compute(Op::MUL, {r.abs(), -1.5f});
    code.emit(Op::INT_SELECT_GREATER_EQUAL, into(r), {minus_zero, 5, code.compute(Op::INT_SELECT_GREATER, {-5, r, 7})});
  });
  EXPECT_EQ(count(Op::INT_SELECT_GREATER_EQUAL), 1);
  EXPECT_EQ(count(Op::INT_SELECT_GREATER), 0);
}

// An integer 0 is neither below 0 nor above it, so each select is decided: r = 0 == 0 ? r : ...
TEST_F(HandBuilt, AnIntegerZeroDecidesSelectsOnItsSign) {
  expect_integers_kept([&](CodeBuilder& code, const IrOperand& r) {
    // Differs from r in every lane, so taking the wrong arm in one of the selects changes the
    // result.
    const IrOperand other = code.compute(Op::INT_ADD, {r, 3});
    const IrOperand equal = code.compute(Op::INT_SELECT_EQUAL, {int32_t{0}, r, other});
    const IrOperand at_least = code.compute(Op::INT_SELECT_GREATER_EQUAL, {int32_t{0}, equal, other});
    code.emit(Op::INT_SELECT_GREATER, into(r), {int32_t{0}, other, at_least});
  });
  EXPECT_EQ(count(Op::INT_SELECT_EQUAL) + count(Op::INT_SELECT_GREATER_EQUAL) + count(Op::INT_SELECT_GREATER), 0);
}

class HandBuiltBranches : public HandBuilt {
 protected:
  // The compares of `if_gt a, b` are left to die, and each branch tests a itself, or a and b.
  void expect_branches_kept(const std::string& body, Opcode opcode, CompareKind kind) {
    expect_kept(body, Op::BRANCH, [&](IrInstruction& branch) {
      // Fetched before the loop below, which overwrites the source that leads to the compare.
      const IrInstruction& compare = *branch.source(1).value->first_definition();
      const int lane = compare.written_lanes().first();
      branch.change_opcode(opcode);
      branch.stored_compare = kind;
      // The new opcode determines how many sources there are, so it has to be set before this
      // loop. Splatting the lane that the compare wrote makes the branch test the same component.
      for (int k : branch.source_indices()) branch.set_source(k, splat(compare.source(k), lane));
    });
  }

  // Counts the ifs that are left. A branch that is decided loses its header.
  int branches() const { return count(BlockKind::IF_HEADER); }
};

TEST_F(HandBuiltBranches, OfTwoSources) {
  // A fraction is always above the negative c8.z, so the first branch is decided. The last row
  // compares unrelated inputs and has to stay.
  const std::pair<const char*, int> cases[] = {
      {"fract r1, t0; if_gt r1.x, c8.z; floor r0, t0; endif", 0},
      {"mul r1, c9, c9; if_gt r1.x, c9.z; floor r0, t0; endif", 0},
      {"if_gt t0.x, t0.x; floor r0, t0; endif", 1},
      {"if_gt t0.x, t1.x; floor r0, t0; endif", 1},
  };
  for (const auto& [body, left] : cases) {
    expect_branches_kept(body, Op::BRANCH_COMPARE, CompareKind::GREATER);
    EXPECT_EQ(branches(), left) << listing();
  }

  // A fraction is not below zero, so r1.x > 0 and r1.x != 0 mean the same, and the target's
  // preferred compare may take the place of the stored one.
  target().answers.compare_replacement = CompareKind::NOT_EQUAL;
  expect_branches_kept("fract r1, t0; if_gt r1.x, c8.x; floor r0, t0; endif", Op::BRANCH_COMPARE, CompareKind::GREATER);
  EXPECT_EQ(count_if([](const IrInstruction& i) { return i.stored_compare == CompareKind::NOT_EQUAL; }), 1);
}

TEST_F(HandBuiltBranches, TellTheirArmsWhetherAValueIsZero) {
  const std::string test_r1 = "if_gt r1.x, c8.x;", test_r2 = "if_gt r2.x, c8.x;", work = "add r0, r0, t0; endif;";
  const std::string flag = test_r1 + "mov r2, c8.y; else; mov r2, c8.x; endif;";
  // In the first row the outer test settles both inner ones. In the second the ifs follow one
  // another, and after the first has ended nothing is known of r1, so both stay. In the third, r2
  // records the outcome of the test on r1, so branching on r2 settles the tests on r1 inside it:
  // of four branches two are left.
  const std::pair<std::string, int> cases[] = {
      {test_r1 + test_r1 + work + "else;" + test_r1 + work + "endif", 1},
      {test_r1 + work + test_r1 + work, 2},
      {flag + test_r2 + test_r1 + work + "else;" + test_r1 + work + "endif", 2},
      {test_r1 + "mul r0, r1.x, t0; else; mul r0, r1.x, t0; endif; mul r2, r1.x, t0;" + test_r2 + work, 2},
  };
  for (const auto& [body, left] : cases) {
    expect_branches_kept("set_ge r1, t0, t1;" + body, Op::BRANCH, CompareKind::EQUAL);
    EXPECT_EQ(branches(), left) << listing();
  }
}

TEST_F(HandBuiltBranches, LearnThroughAnIntegerCompareOnlyWhatFollows) {
  // The max is a placeholder for r2, which the cases below replace with an integer operation on
  // r1.
  const std::string body =
      "set_ge r1, t0, t1; max r2, r1, t0; if_gt r2.x, c8.x; if_gt r1.x, c8.x; floor r0, t0; endif;"
      "else; if_gt r1.x, c8.x; trunc r0, t0; endif; endif";
  const struct {
    Opcode opcode;
    uint32_t constant;
    int left;
  } cases[] = {{Op::INT_NOT_EQUAL, 0, 2}, {Op::XOR, bits_of(1.0f), 2}, {Op::XOR, UINT32_MAX, 2}};
  // One of the three branches has to go and two must stay. With XOR by UINT32_MAX, r2 is zero only
  // if r1 has all bits set, so r1 is not zero in that arm. In the other arm r1 may be zero or not,
  // and its test remains.
  for (const auto& c : cases) {
    after_pass = [&](Pass, ShaderUnit& translated) {
      for_each_instruction(translated, [&](IrInstruction& i) {
        // Once replaced, the MAX is no longer found, so later calls change nothing.
        if (i.is(Op::MAX)) i.rebuild(c.opcode, {i.source(1), int_literal(translated, c.constant)});
      });
    };
    expect_branches_kept(body, Op::BRANCH, CompareKind::INT_EQUAL);
    EXPECT_EQ(branches(), c.left) << listing();
  }
}

TEST_F(HandBuilt, LoadsTakeWhatWasStored) {
  target().flags.set(TargetFlag::BUFFERS_AND_ARRAYS);
  // The index in r3 is made from a fraction, so it is not a constant for the compiler but stays
  // inside the four elements.
  const std::string array = "dcl_array x0[4]; fract r3, t0; to_int r3, r3;";
  // A read by r3.x can take what was stored by the same r3.x. A store by r3.x may hit element 0,
  // however, so the read of x0[0] after it stays, and so does a read after a store that happens in
  // only one arm. Where only xy was stored, the read can go because nothing uses its other lanes.
  const std::pair<const char*, int> cases[] = {
      {"mov x0[1], t0; mov x0[2], t1; floor r0, -x0[1].wzyx", 0},
      {"mov x0[1], t0; mov_sat x0[1].yz, -t1; floor r0, x0[1]", 0},
      {"mov x0[r3.x], t0; floor r0, x0[r3.x]", 0},
      {"mov x0[1].xy, t0; floor r1, x0[1]; mov r0.xy, r1", 0},
      {"mov x0[0], t0; mov x0[r3.x], t1; mov x0[2], t0; floor r0, x0[0]", 1},
      {"mov x0[1], t0; if_gt t0.x, t1.x; mov x0[1], t1; endif; floor r0, x0[1]", 1},
  };
  for (const auto& [body, left] : cases) {
    expect_kept(array + body, Op::NONE, {});
    EXPECT_EQ(used(Op::INDEXED_READ), left) << listing();
  }
}

TEST_F(HandBuilt, SharedWordsAreTakenFromTheirWrites) {
  // Lanes x and y of r are written in turn. The outcome is the lane that the read delivers.
  constexpr int UNKNOWN = -1, STILL_READ = -1;
  // Addresses are in bytes. The later write wins at an equal address, and a write to an unknown
  // address may overlap any word, so what was stored before it can no longer be delivered. Only a
  // read of that same unknown address is sure of its value.
  const struct {
    int first, second, read, outcome;
  } cases[] = {{0, 4, 0, X},
               {0, 4, 4, Y},
               {4, 4, 4, Y},
               {0, 4, 8, STILL_READ},
               {0, UNKNOWN, 0, STILL_READ},
               {0, UNKNOWN, UNKNOWN, Y}};
  for (const auto& c : cases) {
    IrInstruction* reader = nullptr;
    const auto write_and_read = [&](IrInstruction& floor) {
      CodeBuilder code = CodeBuilder::after(floor);
      const IrOperand r = *floor.dest.value, memory(RegisterFile::LDS, 0);
      // An unknown address is lane w of r, a number that exists only at run time.
      const auto address = [&](int bytes) { return bytes == UNKNOWN ? splat(r, W) : code.operand_of(bytes); };
      code.emit(Op::LDS_WRITE, into(memory), {address(c.first), splat(r, X)});
      code.emit(Op::LDS_WRITE, into(memory), {address(c.second), splat(r, Y)});
      // The EXP2 gives the loaded word a reader that can be found again after the passes have run.
      reader = &code.emit(Op::EXP2, into(r), {code.compute_lane(Z, Op::LDS_READ, {address(c.read)})});
    };
    translate_and_edit("floor r0, t0", Op::FLOOR, write_and_read);
    // Only these steps run, so the outcome is seen just as build_ssa leaves it.
    ASSERT_EQ(run([&] { add_implicit_operands(unit()), compute_block_register_use(unit()), build_ssa(unit()); }),
              ErrorCode::NONE);

    // Moves are followed back to where the word comes from. If that is the floor, the swizzle
    // tells which written lane was delivered, and otherwise the read from memory is still there.
    IrOperand word = reader->source(1);
    while (word.producer->is(Op::MOVE)) word = word.producer->source(1).read_through(word);
    EXPECT_EQ(word.producer->is(Op::FLOOR) ? word.swizzle[W] : STILL_READ, c.outcome) << listing();
  }
}

// Its bits are those of -0.0, which is the same float as the 0.0 that the program has.
TEST_F(HandBuilt, AFoldedIntegerKeepsItsSignBit) {
  expect_integers_kept([&](CodeBuilder& code, const IrOperand& r) {
    // Shifting 1 left by 31 gives 0x80000000. Were it taken for the literal 0.0, this addition
    // would vanish as an addition of zero.
    code.emit(Op::INT_ADD, into(r), {r, code.compute(Op::SHIFT_LEFT, {1, 31})});
    // Carries the top bit down into the result: a change of 2^31 in r moves the high word of r *
    // 77 by 38 or 39.
    code.emit(Op::UINT_MUL_HIGH, into(r), {r, 77});
  });
  EXPECT_EQ(used(Op::INT_ADD), 1) << listing();
}

}  // namespace
}  // namespace tessu::test
