// The late walk: copies are folded and propagated, partial writes joined, compares and scales moved.
#include "compiler/core/ir/predicates.h"
#include "compiler/opt/combine/copies/move_folding.h"
#include "compiler/opt/combine/copies/move_propagation.h"
#include "compiler/opt/combine/output_scale.h"
#include "compiler/opt/combine/walks/walks.h"
#include "tests/compiler/combine/written_unit.h"

namespace tessu::test {
namespace {

using namespace compiler;

// Checks the late walk on small programs written as text, and compares the opcodes left afterwards
// with an expected list, in which a trailing + marks an instruction that merges over another value
// and a null stands for a program that must stay as it is. Some tests call one rule on a named
// value, so that nothing else interferes; others run combine_walk_roots over the whole unit. What
// a test changes in the target, the options or the limits holds for the programs after it, so the
// order of the steps within a test matters. The last tests replace the target with one that counts
// visits, and check the walk itself.
class Copies : public WrittenUnit {
 protected:
  // The rules of the opcodes have tests of their own.
  Copies() { disable(Option::OUTPUT_SCALE_PROPAGATION); }

  // The name is looked up when the rewrite runs and not when it is made, so the same member serves
  // each program that a test writes.
  const Rewrite fold_m = [this](ShaderUnit&) { fold_move_into_producer(value("m")); };
};

TEST_F(Copies, ModifiersMoveIntoAPrivateProducer) {
  allow_output_scales();
  // Scales multiply, so x2 and then x4 gives x8, while x8 and then x2 would need x16 and is
  // refused. A clamp in the producer comes before the copy's scale, so add_sat followed by x2
  // cannot become one. A negation lets the x2 through but not the clamp, which leaves move_sat
  // behind. Where q merges over p, both have to take the d2, and another reader of either would
  // see a changed value.
  expect_outcomes(combine_walk_roots,
                  {
                      {"p = add a, b; m = move_sat p.wzyx; out m", "add_sat"},
                      {"p = add_sat a, b; m = move_sat p; out m", "add_sat"},
                      {"p = add_x2 a, b; m = move_x4_sat p; out m", "add_x8_sat"},
                      {"p = add.xy a, b; q = mul.zw a, c over p; m = move_d2 q.zxwy; out m", "add_d2.xy mul_d2.zw+"},
                      {"p = add a, b; m = move_x2_sat -p; out m", "add_x2 move_sat"},
                      {"p = add_x8 a, b; m = move_x2 p; out m", nullptr},
                      {"p = add_sat a, b; m = move_x2 p; out m", nullptr},
                      {"p = add a, b; m = move_sat p; out m; out p", nullptr},
                      {"p = add.xy a, b; q = mul.zw a, c over p; m = move_sat q; out m; out p.xyxy", nullptr},
                  });

  // The target's answer covers the clamp as well as the scales: without it even a plain _sat stays
  // on the move.
  target().answers.accepts_scale_on_opcode = false;
  expect_outcomes(combine_walk_roots, {{"p = add a, b; m = move_sat p; out m", nullptr}});
}

TEST_F(Copies, SignsMoveIntoProducersThatCanCarryThem) {
  // A product takes a sign on one factor, and an absolute value on both. A select passes them to
  // the two values it chooses from and leaves its test alone. The add of two mixes qualifies
  // because in each lane one of the terms is 0, so |q + r| is |q| + |r|; a general add has no such
  // rule. A clamp would be applied before the sign, and one unfit writer in a merged chain, here
  // the max, rules out the whole chain.
  const std::pair<const char*, bool> producers[] = {
      {"p = mul -a, b.yxwz", true},
      {"p = move -|a|", true},
      {"p = select_greater a, -b, 0", true},
      {"q = mix a.x_z_, 0:yw; r = mix b._y_w, 0:xz; p = add -q, r", true},
      {"q = mul.xy a, b; p = select_equal.zw c, a, b over q", true},
      {"p = add a, b", false},
      {"p = mul_sat a, b", false},
      {"q = max.xy a, b; p = mul.zw a, b over q", false},
  };
  for (const auto& [producer, accepts] : producers) {
    for (const char* read : {"-p", "|p.wzyx|", "-|p.xxzz|"}) {
      write(std::string(producer) + "; m = move " + read + "; out m");
      EXPECT_EQ(check_rewrite([&] { fold_m(unit()); }), "");
      // The outcome shows on the copy: if the producer took the sign and the absolute value, m
      // reads it plainly, and otherwise m still has them.
      EXPECT_EQ(value("m").source(1).has_modifier(), !accepts) << listing();
    }
  }
}

TEST_F(Copies, AComputationTakesThePlaceOfItsCopy) {
  // The producer moves to the lanes that the copy writes and takes over what the copy merges over:
  // mul.x read by move.y becomes mul.y, with the operands still a.z and b.w. In the case with
  // floor and max, two writers move together and min.zw now merges over them. A second reader of
  // p.x needs the value in its old lane, so that program stays. An absolute value on the copy goes
  // to the factors first, after which the fold works as usual.
  expect_outcomes(fold_m, {
                              {"p = mul.x a.z, b.w; m = move.y p.x; out m.y", "mul.y"},
                              {"p = dot3.x a, b; m = move.w p.x over c; out m", "dot3.w+"},
                              {"p = exp2.z a.y; m = move.x p.z over c; out m", "exp2.x+"},
                              {"p = max a, b; m = move.xy p over c; out m", "max.xy+"},
                              {"p = floor.x a; q = max.y a, b over p; r = min.zw a, b; m = move.xy q over r; out m",
                               "floor.x max.y+ min.zw+"},
                              {"p = max.x a, b; q = min.y a, b over p; m = move.x q over c; out m", nullptr},
                              {"p = max.zw a, b over c; q = move.x p; m = move.x q over p; out m", "max.zw+ move.xzw+"},
                              {"p = mul.x a, b; m = move.y p.x; out m.y; out p.x", nullptr},
                              {"p = mul.x a, b; m = move.y |p.x|; n = add.y m, m; out n.y", "mul.y add.y"},
                          });

  // With the flag off the fold goes only halfway: the dot4 moves from w to the lanes xy, but the
  // move stays behind it.
  target().capability(Opcode::DOT4).flags.clear(Capability::MIXES_LANES);
  expect_outcomes(fold_m, {{"p = dot4.w a, b; m = move.xy p.w; out m.xyxy", "dot4.xy move.xy"}});
}

TEST_F(Copies, ReadersReadWhatWasCopied) {
  // Swizzles and signs combine: with m = -a.yzwx, |m.xxyz| is |a.yyzw| and -m is a.yzwx. A source
  // has one sign for all its lanes, so a copy that negates only x and z cannot be skipped, unless
  // the reader takes nothing but negated lanes. A merge passes lanes on in place, which rules out
  // a swizzled copy there. A phi and a sample take no sign. Through two mixes, k becomes 1, a.x,
  // 0.5, 1, which one mix can hold.
  expect_outcomes(
      combine_walk_roots,
      {
          {"m = move -a.yzwx; p = max |m.xxyz|, -m; out p", "max"},
          {"m = move.xz -a.wzyx over a; p = max m, b; out p", nullptr},
          {"m = move.xz a.wzyx over a; p = max m, b; out p", "max"},
          {"n = move.y -a.x; m = move.xz -a.w over n; p = max m.xyzy, b; out p", "max"},
          {"p = max.x a, b over c; m = move.y c over p; out m", "max.x+"},
          {"m = move a; p = max.x b, c over m; q = min.y b, c over m; out p; out q", "max.x+ min.y+"},
          {"m = move a.yxzw; p = max.z b, c over m; out p", nullptr},
          {"if a.x; m = move b; else; n = move -c; endif; p = phi m, n; out p", "move phi"},
          {"m = move a.yxwz; p = sample m; out p", "sample"},
          {"m = move -a; p = sample m; out p", nullptr},
          {"m = move 0.5; p = sample m; out p", nullptr},
          {"g = group_one_minus a; m = move g; p = max m, b; q = min m, b; out p; out q",
           "group_one_minus group_one_minus max min"},
          {"m = move a.wzyx; k = mix m.xy__, 1:zw; p = max k, b; out p", "mix max"},
          {"j = mix a.x_z_, 0.5:y, 1:w; m = move j.wxyz; k = mix m.xyz_, 1:w; p = max k, b; out p", "mix max"},
          {"m = move |a|; k = mix m.xy__, -1:zw; p = max k, b; q = min k, b; out p; out q", nullptr},
      });

  write("m = move a; p = max m, b; out p");
  // With a limit of 0 even the plainest copy stays.
  shader_compiler().limits.move_propagation_limit = 0;
  EXPECT_FALSE(propagate_move_source(value("p"), 1));
}

// The combiner goes on with what the reader reads once the answer is yes.
TEST_F(Copies, APropagationAnswersWhetherTheReaderLeftTheCopy) {
  const char* const programs[] = {
      "m = move a; p = max m, b; out p",
      "m = move a.wzyx; k = mix m.xy__, 1:zw; p = max k, b; out p",
      "m = move |a|; k = mix m.xy__, -1:zw; p = max k, b; out p",
  };
  // The round with a limit of 0 comes last, so nothing has to set the limit back.
  for (const bool within_budget : {true, false}) {
    int propagated = 0;
    for (const char* program : programs) {
      write(program);
      if (!within_budget) shader_compiler().limits.move_propagation_limit = 0;
      IrInstruction& reader = value("p");
      const bool answer = propagate_move_source(reader, 1);
      const IrInstruction* const read = reader.producer(1);
      // The copy may be read directly or through a mix that stands between it and the reader, so
      // both places count as still reading it.
      const bool reads_copy =
          read == &value("m") || (read->is(OpcodeCategory::MIX) && read->producer(1) == &value("m"));
      EXPECT_EQ(answer, !reads_copy) << program << "\n" << listing();
      propagated += answer;
    }
    // The third program refuses even within the budget: an absolute value over the whole mix would
    // turn its -1 into 1.
    EXPECT_EQ(propagated, within_budget ? 2 : 0);
  }
}

// A value in a register that the loop counter picks is another one in another block, and so is a mix that reads one.
TEST_F(Copies, AReaderInAnotherBlockReadsWhatWasCopiedUnlessTheLoopPicksIt) {
  const struct {
    const char* value;
    RegisterFile file;
    bool propagates;
  } cases[] = {
      {"v = floor a", RegisterFile::R, true},
      {"v = floor a", RegisterFile::TRI, false},
      {"v = mix a.x_z_, 0.5:y, 1:w", RegisterFile::R, true},
  };
  for (const auto& [value_text, file, propagates] : cases) {
    write(std::string(value_text) + "; m = move v; if a.x; p = max m, b; else; endif; q = phi p, m; out q");
    // The register file is set by hand once the program is written. The first two cases have the
    // same text and differ in this alone.
    value("v").dest.file = file;
    EXPECT_EQ(propagate_move_source(value("p"), 1), propagates) << value_text << "\n" << listing();
    // The answer and the operand have to agree: after a yes p reads v itself, and after a no it
    // still reads m. The phi reads m too, so the copy is not there for p alone.
    EXPECT_EQ(value("p").producer(1) == &value("v"), propagates);
  }
}

TEST_F(Copies, PartialWritesOfOneOperationJoin) {
  // Each lane keeps its own operands, so the first pair becomes a mul of a.yyzw and -b.xyxx.
  // Factors may change places, as in the second program, but the sides of a compare may not.
  // Clamps and operand modifiers have to be equal, and the lanes must not overlap. A dot3 does not
  // pair its swizzle with the lanes it writes, so b.x for one half and b for the other cannot
  // become one operand.
  expect_outcomes(combine_walk_roots, {
                                          {"p = mul.zw a, -b.x; q = mul.xy a.y, -b over p; out q", "mul"},
                                          {"p = mul.z -b, a over c; q = mul.x a, -b over p; out q", "mul.xz+"},
                                          {"p = set_greater.zw b, a; q = set_greater.xy a, b over p; out q", nullptr},
                                          {"p = mul_sat.zw a, b; q = mul.xy a, b over p; out q", nullptr},
                                          {"p = mul.zw a, |b|; q = mul.xy a, b over p; out q", nullptr},
                                          {"p = mul.yzw a, b.x; q = mul.xy a, b over p; out q", nullptr},
                                          {"p = dot3.zw a, b.x; q = dot3.xy a, b over p; out q", nullptr},
                                      });

  // The joined mul would read a.xyxx, which is neither the identity nor one channel repeated, so
  // this target keeps the two writes.
  target().answers.accepts_source_swizzle = [](Swizzle swizzle) {
    return swizzle.is_identity() || swizzle.is_replicated();
  };
  expect_outcomes(combine_walk_roots, {{"p = mul.zw a.x, b; q = mul.xy a, b over p; out q", nullptr}});

  // Without the option, and where channels are kept apart, the writes stay two.
  const char* const joinable = "p = mul.zw a, b; q = mul.xy a, b over p; out q";
  disable(Option::PARTIAL_WRITE_MERGING);
  expect_outcomes(combine_walk_roots, {{joinable, nullptr}});
  // The option goes back on so that the second refusal can come only from SCALAR_CHANNELS.
  enable(Option::PARTIAL_WRITE_MERGING);
  enable(Option::SCALAR_CHANNELS);
  expect_outcomes(combine_walk_roots, {{joinable, nullptr}});
}

TEST_F(Copies, ATestOfATruthValueBecomesOneCompare) {
  const std::string difference = "e = add a.yxwz, -b; ";
  // In the first form s is 0 where e is 0 and 1 elsewhere, and 0 >= s holds just where s is 0, so
  // t is 1 where a.yxwz equals b. Testing the truth value against 0 in this way inverts it, while
  // set_not_equal keeps it. In the last form 1 - s inverts once more, which leaves the original
  // set_greater. The add drops out because the compare reads a and b themselves.
  const std::pair<const char*, const char*> forms[] = {
      {"s = select_equal e, 0, 1; t = set_greater_equal 0, s.wzyx", "set_equal"},
      {"s = select_equal e.zwxy, 1, 0; t = set_greater_equal 0, s", "set_not_equal"},
      {"s = set_greater |e|, 0; m = move s.xxzz; t = set_greater_equal 0, m", "set_equal"},
      {"s = set_greater 0, e; t = set_greater_equal 0, s", "set_greater_equal"},
      {"s = select_greater_equal e, 0, 1; t = set_greater_equal 0, s", "set_greater_equal"},
      {"s = set_greater e, 0; t = set_greater_equal_d2 0, s", "set_greater_equal_d2"},
      {"s = select_greater e, 1, 0; t = set_greater_equal 0, s", "set_greater_equal"},
      {"s = select_greater_equal e, 0, 1; t = set_not_equal s, 0", "set_greater"},
      {"s = set_greater a.x, b.z; n = add -s, 1; t = set_greater_equal 0, n", "set_greater"},
  };
  for (const auto& [form, outcome] : forms)
    expect_outcomes(combine_walk_roots, {{(difference + form + "; out t").c_str(), outcome}});

  target().flags.set(TargetFlag::KEEPS_ABS_COMPARES);
  // A clamped difference is 0 wherever a is not above b, so it no longer tells equality. With -s
  // the test 0 >= -s holds for both 0 and 1 and says nothing about e. The sum with 0.5 would need
  // -0.5 as an operand, which this target cannot encode yet.
  expect_outcomes(combine_walk_roots,
                  {
                      {"e = add a, -b; s = set_greater |e|, 0; t = set_greater_equal 0, s; out t", nullptr},
                      {"e = add_sat a, -b; s = select_equal e, 0, 1; t = set_greater_equal 0, s; out t", nullptr},
                      {"e = add a, -b; s = select_equal e, 0, 1; t = set_greater_equal 0, -s; out t", nullptr},
                      {"e = add a, 0.5; s = select_equal e, 0, 1; t = set_greater_equal 0, s; out t", nullptr},
                  });

  // Now a + 0.5 > 0 fails exactly where -0.5 >= a, and that compare can be written.
  target().answers.encodable_constants = {-0.5f};
  expect_outcomes(combine_walk_roots,
                  {{"e = add a, 0.5; s = set_greater e, 0; t = set_greater_equal 0, s; out t", "set_greater_equal"}});
}

TEST_F(Copies, OutputScalesMoveBack) {
  const Rewrite propagate = [&](ShaderUnit&) { propagate_output_scale(value("r")); };
  // Before output scales are allowed, a scale may only cancel others: the x2 on both terms and the
  // d2 on their sum leave no scale at all. If one term is an unscaled max, it would need a d2 of
  // its own, so nothing moves.
  expect_outcomes(propagate, {
                                 {"p = mul_x2 a, b; q = mad_x2 a, b, c; r = add_d2 p, -q; out r", "mul mad add"},
                                 {"p = mul_x2 a, b; q = max a, b; r = add_d2 p, q; out r", nullptr},
                                 {"m = move a; p = max a, b; r = mad m.wzyx, p, c; out r", "max mad"},
                             });

  allow_output_scales();
  // A sum passes its scale to both terms and a product to one factor: 2 * (p * c + q) is (2 * p) *
  // c + 2 * q, so p and q are doubled while the clamp stays on the add. Where two instructions
  // write the lanes of one operand, both are scaled. A clamped producer refuses, and so does one
  // with another reader, which would see the scaled value.
  expect_outcomes(
      propagate,
      {
          {"p = max a, b; q = min a, b; s = mul p, c; r = add_x2_sat s, q; out r", "max_x2 min_x2 mul add_sat"},
          {"p = max a, b; q = min a, b; r = mad_x4 c, |p|, q; out r", "max_x4 min_x4 mad"},
          {"p = max a, b; m = move_x2 c; r = mul p, m; out r", "max_x2 move mul"},
          {"p = max.x a, b; q = min.y a, b over p; r = mul_d2 q.xyxy, c; out r", "max_d2.x min_d2.y+ mul"},
          {"p = max a, b; m = move p; r = mul_x2 m, c; out r", "max_x2 move mul"},
          {"p = max_sat a, b; r = mul_x2 p, c; out r", nullptr},
          {"p = max.x a, b; q = min.y a, b over p; s = floor.z a over q; r = mul_x2 s.xzxz, c; out r; out q.xyxy",
           nullptr},
      });
}

TEST_F(Copies, EveryBlockOpensItsOwnConstantWindow) {
  write("k = move a; if a.x; p = max k, b; else; endif; q = phi p, k; out q");
  IrInstruction& window = value("k");
  // The plain move is turned by hand into an indexed copy that writes to KC. It stands in the
  // block before the if, and its readers are in two other blocks.
  window.change_opcode(Opcode::INDEXED_COPY);
  window.dest.file = RegisterFile::KC;
  EXPECT_EQ(check_rewrite([&] { combine_walk_roots(unit()); }), "");
  EXPECT_TRUE(index_move_to_kc(*value("p").producer(1)));
  EXPECT_EQ(value("p").producer(1)->block(), value("p").block());
  // The phi gets no window of its own: where it read k, it now reads an ordinary move.
  EXPECT_TRUE(value("q").producer(2)->is(Opcode::MOVE));
}

// Wants every instruction visited again, notes what the walk hands it, and once shuffles the sources of one
// instruction, as a rule may.
class WatchingTarget : public TestTarget {
 public:
  using TestTarget::TestTarget;

  // Answering true asks for another visit, whether or not anything changed. The user may be null,
  // and then there is no source to compare. The check comes before the swap, so a swap shows only
  // in the calls after it.
  bool simplify_source_producer(IrInstruction* user, int source, IrInstruction& producer, ShaderUnit&) override {
    ++visits;
    if (user && user->producer(source) != &producer) ++misread_sources;
    if (&producer == shuffle_after) {
      shuffled->swap_sources(1, 2);
      shuffle_after = nullptr;
    }
    return true;
  }

  int visits = 0;
  int misread_sources = 0;
  // Becomes null when the swap has been made, which keeps it to one swap and lets the test see
  // that it took place.
  const IrInstruction* shuffle_after = nullptr;
  IrInstruction* shuffled = nullptr;
};

TEST_F(Copies, TheWalkHandsOnTheSourceThatNowReadsTheProducer) {
  WatchingTarget& watching = use_target<WatchingTarget>();
  write("x = floor a; u = add x, b; out u");
  // When the walk is handed a, it has come down through source 1 of u, which reads x. The swap
  // turns u into add b, x, so the walk has to find x again in source 2 before it hands it on.
  watching.shuffle_after = &value("a");
  watching.shuffled = &value("u");
  combine_walk_roots(unit());
  EXPECT_EQ(watching.shuffle_after, nullptr);
  EXPECT_EQ(value("u").producer(2), &value("x"));
  EXPECT_EQ(watching.misread_sources, 0);
}

// Each link is read twice, and every visit asks for another. Repeats are granted while the visits made stay below the
// ration, which these chains spend exactly.
TEST_F(Copies, TheWalkStopsRepeatingAtItsRation) {
  constexpr int VISITS_PER_INSTRUCTION = 8;
  WatchingTarget& watching = use_target<WatchingTarget>();
  for (const int links : {7, 8, 15}) {
    std::string program = "m = move a";
    for (int link = 0; link < links; ++link) program += "; m = add m.y, m";
    write(program + "; out m");
    // One target serves all the lengths, so the count has to start again for each program.
    watching.visits = 0;
    combine_walk_roots(unit());
    EXPECT_EQ(watching.visits, VISITS_PER_INSTRUCTION * unit().instruction_id_count()) << links;
  }
}

// Each link is read twice and always counts as changed, which is 2^60 visits for a walk without a ration.
TEST_F(Copies, TheWalkEnds) {
  std::string program = "m = move a";
  // Each link reads the one before both as an operand and as the value it merges over.
  for (int link = 0; link < 60; ++link) program += "; m = move_sat.x -m.y over m";
  write(program + "; out m");
  EXPECT_EQ(check_rewrite([&] { combine_walk_roots(unit()); }), "");
}

}  // namespace
}  // namespace tessu::test
