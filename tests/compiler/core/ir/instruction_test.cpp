/*
 * Checks the instructions themselves and the helpers that read and rewrite them. Much of it guards
 * bookkeeping that other code relies on: the user lists that mirror the sources, the list of
 * roots, and the order of instructions in a block. The tests build a few instructions by hand,
 * edit them through the public methods and then compare the lists or run the verifier. The rest
 * covers operand order, the lanes that opcodes read, shared literals, linkage, in-place updates,
 * forms chosen by the target, and fetch clauses.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/issue_groups.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/instruction_rewrites.h"
#include "tests/models/ir/hand_built_unit.h"
#include "tests/models/ir/verifier.h"

namespace tessu::test {
namespace {

using namespace compiler;

struct InstructionTest : testing::Test, HandBuiltUnit {};

TEST_F(InstructionTest, UsersStayExactThroughEveryEdit) {
  IrInstruction &a = input(0), &b = input(1), &old = add(Opcode::MOVE, ALL_LANES, {a});
  IrInstruction& sum = add(Opcode::ADD, Lanes("xy"), {a, a});
  sum.set_merge_source(old);
  output(sum);
  // One use by the move and two by the sum: a reader counts once for each source that reads the
  // value.
  EXPECT_EQ(a.use_count(), 3);

  // ADD has two sources of its own, so the extra one goes in third place. MAD has three, so place
  // 3 opens up empty and b moves on to 4. The merge source is kept apart from these and survives.
  sum.insert_source(b);
  sum.change_opcode(Opcode::MAD);
  EXPECT_EQ(sum.producer(3), nullptr);
  EXPECT_EQ(sum.producer(4), &b);
  EXPECT_EQ(sum.merge_producer(), &old);

  sum.rebuild(Opcode::MOVE, {b});
  sum.remove_source(2);
  EXPECT_EQ(sum.merge_producer(), &old);
  // Both reads by the sum are gone and the use by the move is left.
  EXPECT_EQ(a.use_count(), 1);
  EXPECT_EQ(b.use_count(), 1);

  // A clone enters itself as a user of all that it reads, and erasing it has to take those entries
  // out again. Otherwise the move would still look used after the merge source is removed.
  sum.clone().erase();
  sum.remove_merge_source();
  EXPECT_TRUE(old.is_unused());
  EXPECT_EQ(verify(unit()), "");
}

TEST_F(InstructionTest, MergeSourcesReboundTogetherLeaveTheUsersAsOneByOne) {
  IrInstruction &value = add(Opcode::MOVE, ALL_LANES, {input(0)}), &other = add(Opcode::MOVE, ALL_LANES, {input(1)});
  std::vector<IrInstruction*> writes;
  for (int i = 0; i < 4; ++i) {
    // The second write reads the value as its plain source as well as merging into it, so the
    // value must keep one entry for it when the merge source goes.
    IrInstruction& write = add(Opcode::MOVE, Lanes("x"), {i == 1 ? value : input(1)});
    write.set_merge_source(value);
    output(write);
    writes.push_back(&write);
  }
  output(add(Opcode::ADD, ALL_LANES, {value, value}));
  // The last user added, the ADD below the writes. It reads the value twice and so must keep both
  // of its entries.
  IrInstruction* const reader = value.users().back();

  // One rebinding of each sort: to another value, to nothing, to the value already there, and a
  // second one to the other value, which shows the order of new users.
  Vector<MergeRebinding> rebindings(unit().scratch());
  rebindings.push_back({writes[0], other});
  rebindings.push_back({writes[1], {}});
  rebindings.push_back({writes[2], value});
  rebindings.push_back({writes[3], other});
  IrInstruction::rebind_merge_sources(rebindings);

  const auto users = [](const IrInstruction& producer) {
    return std::vector<IrInstruction*>(producer.users().begin(), producer.users().end());
  };
  // The order of users is part of the contract. Entries that stay keep their places: the plain
  // read of the second write, the unchanged third write, then the reader twice.
  EXPECT_EQ(users(value), (std::vector<IrInstruction*>{writes[1], writes[2], reader, reader}));
  EXPECT_EQ(users(other), (std::vector<IrInstruction*>{writes[0], writes[3]}));
  // Without a merge source the write no longer counts as partial, although it still writes lane x
  // alone.
  EXPECT_FALSE(writes[1]->is_partial_write());
  EXPECT_EQ(verify(unit()), "");
}

TEST_F(InstructionTest, AReaderThatLeavesOneOfTwoReadsOfAValueGivesUpItsFirstEntry) {
  IrInstruction &value = add(Opcode::MOVE, ALL_LANES, {input(0)}), &other = add(Opcode::MOVE, ALL_LANES, {input(1)});
  IrInstruction& reader = add(Opcode::ADD, ALL_LANES, {value, other});
  IrInstruction& later = add(Opcode::ADD, ALL_LANES, {value, other});
  // The users of the value are now reader, later, reader, because the second read was entered
  // last.
  reader.set_source(2, value);
  output(reader);
  output(later);

  // The first entry goes, which leaves later, reader. Dropping the last one would give reader,
  // later and change the order that a walk over the users sees.
  reader.set_producer(1, &other);
  EXPECT_EQ(std::vector<IrInstruction*>(value.users().begin(), value.users().end()),
            (std::vector<IrInstruction*>{&later, &reader}));
  EXPECT_EQ(verify(unit()), "");
}

// Passes that replace a merge's sources one by one mostly go along them, but not always.
TEST_F(InstructionTest, EachSourceOfAWideMergeIsFoundInWhateverOrderItsValuesAreReplaced) {
  constexpr int WIDTH = 12;
  // Goes forward for a while, jumps back, skips to the end and finishes backwards, so a search
  // that resumes where the last one stopped must also find sources behind it.
  const int order[WIDTH] = {3, 4, 5, 0, 1, 11, 2, 6, 7, 8, 10, 9};
  std::vector<IrInstruction*> copies, replacements;
  for (int i = 0; i < WIDTH; ++i) {
    copies.push_back(&add(Opcode::MOVE, ALL_LANES, {input(0)}));
    replacements.push_back(&add(Opcode::MOVE, ALL_LANES, {input(1)}));
  }
  // Starts with one source and is widened one at a time to twelve.
  IrInstruction& merge = add(Opcode::MIX, ALL_LANES, {{*copies[0], SWIZZLE_IDENTITY}});
  for (int i = 1; i < WIDTH; ++i) merge.insert_source({*copies[i], SWIZZLE_IDENTITY});

  for (int i : order) {
    copies[i]->replace_all_uses_with(*replacements[i]);
    EXPECT_TRUE(copies[i]->is_unused());
    EXPECT_EQ(replacements[i]->users().size(), 1);
  }
  // Sources are numbered from 1, so copy i sits at source i + 1.
  for (int i = 0; i < WIDTH; ++i) EXPECT_EQ(merge.producer(i + 1), replacements[i]) << "source " << i + 1;
}

TEST_F(InstructionTest, ARewriteErasesWhatItLeavesUnreadButNeverWhatItReadsAgain) {
  IrInstruction &a = input(0), &b = input(1);
  IrInstruction& group = add(Opcode::GROUP_ADD, ALL_LANES, {a, b});
  IrInstruction& mix = add(Opcode::MIX, ALL_LANES, {{group, Swizzle("xy__")}, {a, Swizzle("__zw")}});
  IrInstruction& product = add(Opcode::MUL, ALL_LANES, {a, b});
  IrInstruction& sum = add(Opcode::ADD, ALL_LANES, {mix, product});
  output(sum);

  // The product moves from second to first source. It is without a reader for a moment if the old
  // sources go first, so nothing may be erased before the new ones are in place. The mix is really
  // dropped, and the group goes with it because the mix was its only reader.
  sum.rebuild(Opcode::ADD, {product, a});
  EXPECT_TRUE(product.is_live());
  EXPECT_FALSE(mix.is_live() || group.is_live());
  // Being a root is enough to keep an instruction from being erased as unused.
  EXPECT_FALSE(unit().roots().back()->erase_if_unused());
  EXPECT_EQ(verify(unit()), "");
}

TEST_F(InstructionTest, OnlyARootOnTheListLosesItsMarkWhenTakenOff) {
  // This opcode makes an instruction a root without its being put on the list. Taking it off a
  // list that it is not on must leave the mark alone.
  IrInstruction& unlisted = unit().new_instruction(Opcode::JUMP_TO_LABEL);
  IrInstruction& listed = add(Opcode::MOVE, ALL_LANES, {input(0)});
  unit().add_root(listed);
  for (IrInstruction* root : {&unlisted, &listed}) unit().remove_root(*root);
  EXPECT_TRUE(unlisted.is_root());
  EXPECT_FALSE(listed.is_root());
  EXPECT_FALSE(unit().roots().contains(&listed));
}

// Dead-code elimination and the walks of the combiner read the roots in the order in which they came.
TEST_F(InstructionTest, RootsKeepTheirOrderAsOthersComeAndGo) {
  const auto root = [&]() -> IrInstruction& {
    IrInstruction& move = add(Opcode::MOVE, ALL_LANES, {input(0)});
    unit().add_root(move);
    return move;
  };
  const auto listed = [&] { return std::vector<IrInstruction*>(unit().roots().begin(), unit().roots().end()); };
  const std::vector<IrInstruction*> before = listed();
  IrInstruction &a = root(), &b = root(), &c = root(), &d = root();
  // The unit may have roots before the test adds its own, so these are put in front of every
  // expected list.
  const auto expect = [&](std::vector<IrInstruction*> added) {
    added.insert(added.begin(), before.begin(), before.end());
    EXPECT_EQ(listed(), added);
  };

  unit().remove_root(b);
  unit().remove_root(d);
  // Already on the list, so this neither adds a second entry nor moves it to the end.
  unit().add_root(a);
  expect({&a, &c});
  unit().add_root(b);
  unit().remove_root(a);
  expect({&c, &b});
  unit().remove_root(c);
  // Only b is left of the four, so this is its index. The new root d lands right behind it, and
  // the swap gives d, b.
  const int last = unit().roots().size() - 1;
  unit().add_root(d);
  unit().swap_roots(last, last + 1);
  expect({&d, &b});
  unit().remove_root(d);
  expect({&b});
  EXPECT_TRUE(unit().roots().contains(&b));
  EXPECT_FALSE(d.is_root());
}

// Dominance within a block follows the list, however often the same place takes an instruction or one moves.
TEST_F(InstructionTest, TheOrderInABlockFollowsEveryInsertionAndMove) {
  IrInstruction& first = add(Opcode::MOVE, ALL_LANES, {input(0)});
  std::vector<IrInstruction*> moves;
  for (int i = 0; i < 100; ++i) {
    IrInstruction& move = unit().new_instruction(Opcode::MOVE, ALL_LANES, {first});
    // Four ways to insert, taken in turn. The first uses the same gap each time, the next two the
    // ends of the block, and the last a place before an older move: for i = 3 that is before move
    // 1.
    switch (i % 4) {
      case 0: insert_after(first, move); break;  // always the same gap
      case 1: current_block().append(move); break;
      case 2: current_block().prepend(move); break;
      default: insert_before(*moves[i / 2], move); break;
    }
    moves.push_back(&move);
    // Every tenth round also moves an instruction that already has a place. For i = 9, move 8 goes
    // behind move 3.
    if (i % 10 == 9) insert_after(*moves[i / 3], *moves[i - 1]);

    std::vector<const IrInstruction*> order;
    for (const IrInstruction& instruction : current_block().instructions()) order.push_back(&instruction);
    for (size_t a = 0; a < order.size(); ++a) {
      // Compares all pairs with their places in the list. An instruction dominates itself, hence a
      // <= b. It asserts, so the first wrong pair ends the test instead of flooding the output.
      for (size_t b = 0; b < order.size(); ++b) ASSERT_EQ(instruction_dominates(*order[a], *order[b]), a <= b);
    }
  }
  // Outside a block there is no order, so neither of the two dominates the other, even though one
  // had a place before.
  moves[5]->detach();
  EXPECT_FALSE(instruction_dominates(*moves[5], first) || instruction_dominates(first, *moves[5]));
}

TEST_F(InstructionTest, TheSharedRewritesKeepValues) {
  IrInstruction &a = input(0), &b = input(1);
  IrOperand sum = add(Opcode::MOVE, ALL_LANES, {a});
  std::vector<IrInstruction*> groups;
  for (Opcode opcode : {Opcode::GROUP_ONE_MINUS, Opcode::GROUP_ONE_MINUS_TWICE})
    groups.push_back(&add(opcode, ALL_LANES, {-IrOperand(a)}));
  for (Opcode opcode : {Opcode::GROUP_ADD, Opcode::GROUP_SUBTRACT})
    groups.push_back(&add(opcode, ALL_LANES, {a, IrOperand(b).abs()}));
  // Adds every group to a running sum, so each has an effect on the output and a wrong lowering
  // changes the result.
  for (IrInstruction* group : groups) sum = add(Opcode::ADD, ALL_LANES, {sum, *group});
  // Lanes x and z come from the sum; y is the negated w of b, and w its negated x.
  IrInstruction& mix = add(Opcode::MIX, ALL_LANES, {sum.with_swizzle(Swizzle("x_z_")), -IrOperand(b, Swizzle("_w_x"))});
  // Reads lane y of the mix, negated once more, so the two signs cancel and the product is three
  // times the w of b. The literal stands first on purpose.
  IrInstruction& scaled = add(Opcode::MUL, Lanes("x"), {float_literal(unit(), 3), -IrOperand(mix, Swizzle("y___"))});
  output(sum);
  output({scaled, Swizzle("xxxx")});

  EXPECT_EQ(check_rewrite([&] {
              for (IrInstruction* group : groups) lower_to_add_or_mad(*group);
              // Has to come before the forwarding, which is told to look at source 1: only after
              // the literal has moved to second place is the mix found there.
              canonicalise_source_order(scaled);
              forward_through_swizzle_producer(scaled, 1, X);
            }),
            "");
  EXPECT_EQ(scaled.producer(1), &b);
  // The mix had no other reader, so forwarding past it must also remove it.
  EXPECT_EQ(count(Opcode::MIX) + count(Opcode::GROUP_ADD), 0);
}

// A constant goes second, and of two constants a factor of one or two, which later rules look for there.
TEST_F(InstructionTest, ACommutedOperationTakesItsConstantSecond) {
  constexpr std::optional<float> VALUE;  // not a constant
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The sign of the factor does not count: -2 before 0.5 moves to second place. Where both are
  // such factors, as 1 and -2, or neither is, as 3 and 4, the order stays. A NaN in second place
  // stays there, even beside a 1.
  const struct {
    std::optional<float> first, second;
    bool swaps;
  } cases[] = {{2.0f, 3.0f, true},  {3.0f, 2.0f, false}, {VALUE, 1.0f, false},
               {1.0f, VALUE, true}, {-2.0f, 0.5f, true}, {1.0f, -2.0f, false},
               {1.0f, nan, false},  {3.0f, 4.0f, false}, {VALUE, VALUE, false}};
  for (const auto& c : cases) {
    const auto operand = [&](std::optional<float> value, int n) {
      return value ? float_literal(unit(), *value) : IrOperand(input(n));
    };
    IrInstruction& product = add(Opcode::MUL, ALL_LANES, {operand(c.first, 0), operand(c.second, 1)});
    // A copy, because the call below exchanges the sources in place.
    const IrOperand first = product.source(1);
    canonicalise_source_order(product);
    const IrOperand& now_second = product.source(2);
    // The producer alone would not tell the operands apart, since two literals can be lanes of one
    // shared definition.
    EXPECT_EQ(now_second.producer == first.producer && now_second.swizzle == first.swizzle, c.swaps)
        << c.first.value_or(0) << ", " << c.second.value_or(0);
  }
}

TEST_F(InstructionTest, OpcodesReadTheLanesThatTheirResultNeeds) {
  const struct {
    Opcode opcode;
    int source;
    const char* lanes;
  } cases[] = {{Opcode::MAD, 3, "y"},
               {Opcode::DOT3, 2, "xyz"},
               {Opcode::DOT2_ADD, 3, "z"},
               {Opcode::REDUCE4, 1, "xyzw"},
               {Opcode::RECIPROCAL, 1, "w"},
               {Opcode::SCALAR_ADD, 2, "x"},
               {Opcode::LIGHTING, 1, "xyw"},
               {Opcode::SAMPLE, 1, "xy"},
               {Opcode::SAMPLE_LEVEL, 1, "xyw"},
               {Opcode::SUM_OF_PRODUCTS, 6, "z"},
               {Opcode::INDEXED_WRITE, 2, "x"},
               {Opcode::FETCH1_LEVEL, 2, "x"},
               {Opcode::DOT3_ADD, 3, "w"},
               {Opcode::LANE_COUNTER, 1, "xy"},
               {Opcode::OPAQUE_ALU, 2, "z"},
               {Opcode::OP_336, 2, "x"},
               {Opcode::OP_344, 2, "xy"},
               {Opcode::OP_347, 2, "xyz"},
               {Opcode::OP_348, 1, "xyzw"},
               {Opcode::OP_349, 1, "x"},
               {Opcode::OP_359, 1, "xw"},
               {Opcode::OP_360, 1, "xy"},
               {Opcode::OP_361, 1, "y"},
               {Opcode::OP_365, 1, "y"}};
  // The resource and the sampler disagree on the dimension. SAMPLE is expected to read two lanes,
  // as the sampler's 2D asks, and not the three of a 3D resource.
  unit().resources.at(0) = {ResourceLayout::STRUCTURED, TextureDimension::TEXTURE_3D};
  unit().samplers[0].dimension = TextureDimension::TEXTURE_2D;
  for (const auto& [opcode, source, lanes] : cases) {
    // Only lane y is written. An operation that works lane by lane therefore needs y alone, as MAD
    // does, while DOT3 still needs xyz for that one lane. The sources are left out, since the
    // answer depends on the opcode and its settings.
    IrInstruction& instruction = unit().new_instruction(opcode, Lanes("y"), {});
    instruction.edit_fetch().resource_index = 0;
    EXPECT_EQ(source_channels_read(instruction, source).bits(), Lanes(lanes).bits()) << number_of(opcode);
  }
}

TEST_F(InstructionTest, LiteralsShareDefinitionsButAReferenceIsNoValue) {
  const IrOperand wide = float_literal(unit(), 1, 0, 7, 0);
  const IrOperand narrow = float_literal(unit(), 7);
  // The value 7 is already lane z of the wide literal, so the narrow one reads that lane instead
  // of making a definition.
  EXPECT_EQ(narrow.producer, wide.producer);
  // Negation turns the sign of the zeros as well, so lanes y and w hold the bits of -0 and not of
  // 0.
  EXPECT_EQ(source_constant_values(-wide, ALL_LANES),
            (ChannelValues{bits_of(-1.0f), SIGN_BIT, bits_of(-7.0f), SIGN_BIT}));
  // Lanes y and w are both 0 and so have a common value; x and y are 1 and 0 and have none.
  EXPECT_EQ(source_common_constant(wide, Lanes("yw")), LiteralKey::of_float(0));
  EXPECT_FALSE(source_common_constant(wide, Lanes("xy")));

  // Only as floats are the two zeros one value: the bits of -0 are also the least integer.
  const LiteralKey zero = LiteralKey::of_float(0), minus_zero = LiteralKey::of_float(-0.0f);
  const LiteralKey int_zero = LiteralKey::of_int(0), least = LiteralKey::of_int(INT32_MIN);
  const std::pair<LiteralKey, LiteralKey> pairs[] = {
      {zero, minus_zero}, {int_zero, least}, {zero, least}, {int_zero, minus_zero}};
  int32_t marker = 100;  // keeps the definitions apart, for equal bits are one value to the pool
  for (const auto& [x, y] : pairs) {
    const LiteralKey own = LiteralKey::of_int(++marker);
    const std::optional<LiteralKey> common =
        source_common_constant(literal_operand(unit(), {x, y, own, own}), Lanes("xy"));
    // Of the four pairs only the first has floats on both sides. The others match it bit for bit
    // but contain an integer, and so have no common value.
    EXPECT_EQ(common.has_value(), x.kind == LiteralKind::FLOAT && y.kind == LiteralKind::FLOAT)
        << x.bits << " " << y.bits;
  }

  // Carries the bits of 7.0 but is a reference, so it must neither share the definition of that
  // number nor be read as a constant.
  const IrOperand reference = literal_operand(unit(), LiteralKey{LiteralKind::REFERENCE, bits_of(7.0f)});
  EXPECT_NE(reference.producer, wide.producer);
  EXPECT_FALSE(source_constant(reference, X));

  // The pool must not hand out a definition that has been erased: asking for 7 again has to give a
  // live one.
  wide.producer->erase();
  EXPECT_TRUE(float_literal(unit(), 7).producer->is_live());
}

TEST_F(InstructionTest, EncodedConstantsShareTheirDefinitions) {
  target().answers.encodable_constants = {0, 1};
  const IrOperand one = float_literal(unit(), 1);
  EXPECT_EQ(one.producer->dest.file, RegisterFile::ENC);
  EXPECT_EQ(float_literal(unit(), 1).producer, one.producer);
  // Encoded constants are shared when all four lanes agree; a zero in the last lane is enough for
  // a definition of its own.
  EXPECT_NE(float_literal(unit(), 1, 1, 1, 0).producer, one.producer);
  // A single lane that cannot be encoded, the 2, sends the whole constant to the ordinary constant
  // file.
  EXPECT_EQ(float_literal(unit(), 1, 2, 1, 1).producer->dest.file, RegisterFile::K);
}

TEST_F(InstructionTest, OnlyWhatTheVertexProgramSuppliesTakesPartInTheLinkage) {
  // Sets the code on lane y alone, so the answer has to come from looking past the first
  // component. Each call writes over the code that the last one left on the same register.
  const auto is_linked = [&](RegisterFile file, InterfaceCode code = InterfaceCode::GENERIC) {
    IrInstruction& declaration = *unit().registers.get_register(file, 0).interface_instruction();
    declaration.edit_declaration().components[Y] = {ComponentKind::NO_DEFAULT, code};
    return is_special_declaration(declaration);
  };
  EXPECT_TRUE(is_linked(RegisterFile::INC1));
  EXPECT_TRUE(is_linked(RegisterFile::PIVO, InterfaceCode::COLOUR));
  // Same register file as the line before, so the code decides here: these two are not taken from
  // the vertex program.
  EXPECT_FALSE(is_linked(RegisterFile::PIVO, InterfaceCode::FACE));
  EXPECT_FALSE(is_linked(RegisterFile::PIVO, InterfaceCode::PRIMITIVE_TYPE));
  EXPECT_FALSE(is_linked(RegisterFile::WP));
  EXPECT_FALSE(is_linked(RegisterFile::INFOG));
}

TEST_F(InstructionTest, ASharedRegisterIsUpdatedInPlaceWhenItReadsItself) {
  const auto write_shared = [&](int number, const IrOperand& value) -> IrInstruction& {
    IrInstruction& write = add(Opcode::ADD, ALL_LANES, {input(0), value});
    // The register is set after the instruction has been built, which is enough because the
    // question looks at the destinations of the write and of its producer.
    write.dest = {RegisterFile::SR, number};
    return write;
  };
  IrInstruction& first = write_shared(1, input(1));
  EXPECT_FALSE(updates_special_register_in_place(first));
  EXPECT_TRUE(updates_special_register_in_place(write_shared(1, first)));
  // Reads register 1 but writes register 2, so there is nothing to update in place.
  EXPECT_FALSE(updates_special_register_in_place(write_shared(2, first)));
}

TEST_F(InstructionTest, TheTargetChoosesTheFormOfSomeOpcodesForOneCompile) {
  const auto forms = [&] {
    // Begins a new compile, since the target's flags take effect on the form of the opcodes there.
    // Without it the second and third call could answer with the forms of the one before.
    start_over();
    return std::tuple(unit().new_instruction(Opcode::PREDICATE_POP).total_sources(),
                      unit().new_instruction(Opcode::DERIVATIVE_Y).total_sources(),
                      is_texture_fetch(unit().new_instruction(Opcode::DERIVATIVE_X)));
  };
  const Flags<TargetFlag> usual = target().flags;
  target().flags.set({TargetFlag::TWO_SOURCE_PREDICATES, TargetFlag::TWO_SOURCE_DERIVATIVES});
  EXPECT_EQ(forms(), std::tuple(2, 2, false));
  target().flags = usual;
  // With the flags put back, the usual forms return: one source each, and the derivative is a
  // texture fetch again. Nothing of the changed forms may outlast the compile that asked for them.
  EXPECT_EQ(forms(), std::tuple(1, 1, true));
}

TEST_F(InstructionTest, AClauseOfFetchesEndsAtTheNextBoundary) {
  IrInstruction &first = add(Opcode::SAMPLE, ALL_LANES, {input(0)}),
                &second = add(Opcode::SAMPLE, ALL_LANES, {input(1)});
  IrInstruction& dependent = add(Opcode::SAMPLE, ALL_LANES, {first});
  // Marks where a new clause starts. The first group therefore ends at the fetch before it, and
  // the second holds this fetch alone because an ADD follows.
  dependent.flags.set(InstructionFlag::CLAUSE_BOUNDARY);
  add(Opcode::ADD, ALL_LANES, {second, dependent});
  EXPECT_EQ(&find_group_end(first), &second);
  EXPECT_EQ(&find_group_end(dependent), &dependent);
}

}  // namespace
}  // namespace tessu::test
