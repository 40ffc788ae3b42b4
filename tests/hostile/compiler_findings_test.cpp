// What the compiler's fuzzer has found, shrunk. Each of these once crashed, hung or computed something else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/models/execution/executing_compiler.h"
#include "tests/models/hostile/compile_case.h"
#include "tests/models/hostile/program_shapes.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

struct Finding {
  const char* text;
  HostFlags flags = {};
};

const Finding FINDINGS[] = {
    // Not even a header.
    {"unterminated"},
    // A subroutine that calls itself within loops is inlined until the reader stops it, into loops so deeply nested
    // that finding what lives across them took seconds when every sweep went over the whole program.
    {"vs; call 2; mov t3, r0; call 2; mov r0, r2; mov position0, r0; call 2; mov t1, r0; endmain;"
     "func 2; max r0.xyz, c33, v0; loop(1); loop(1); add r2.yzw, c11, c2; breakif_ge v0, c32; call 2;"
     "endloop; endloop; endfunc; endfunc"},
    // A subroutine that calls itself within ifs in nested loops is inlined until the reader stops it, into over a
    // thousand blocks. Finding what lives across them took seconds when each step went over every value, and half a
    // second while each register written in them had a phi at every loop header around the write, needed or not.
    {"vs; call 2; mov diffuse0, r1; endmain;"
     "func 2; loop; sample_level r0, r5.x, c32; abs r1, v0; log2_parts r1, v0.x; continueif_ge c10, v0;"
     "sign r2.x, diffuse0.zxyy; if_ge r1.z, r2.x; else; mov_sat r5.x, c32.y; loop; distance_vector r2.xyz, r3.z, r3;"
     "if_ge v0, r0; if_ge v0.yyxy, v0; mov r8, v0; mov r6, c44; endif; mov r2.y, c0; mov position0, r0;"
     "if_ge r8.x, r0.0; dcl_pixel t0; dcl_pixel t1.xyzw; call 2; mov r1, r2; endif; endif; dcl_pixel t0;"
     "dcl_pixel_sat t1.xyzw; endloop; endif; endloop; endfunc; end"},
    // A subroutine that calls itself within nested ifs is inlined until the reader stops it. Erasing the dead readers
    // of one value took seconds when each of them moved the rest of the value's users along.
    {"vs; call 1; call 1; call 1; mov position0, v0; call 1; call 1; call 1; endmain;"
     "func 1; if_bool b3; stream index2, v0; if_ge v0, v0.0; if_ge v0, v0; endif; endif; dcl_pixel diffuse0; call 1;"
     "endif; endfunc; end"},
    // A killed pixel's program runs on, and may export what was never written.
    {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; kill c32; add r4, r4, r2; add colour0, r4, "
     "c32"},
    // Its exports may also come before the kill that discards them.
    {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mov r1.xyw, t0; add r4, t0, r1;"
     "if_ge t1, t0; kill t0; endif; mov colour0, r4; end"},
    // A loop that the program counts to a billion, and leaves at once.
    {"ps; def i0, 1065353216, 2, 1, 0; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mov r5, c32;"
     "loop; breakif_ge r5, c32; mov r5, t0; endloop; mov colour0, t0; end"},
    // A loop that counts to a constant of the host's, which the host is left to turn into a count.
    {"ps; def i0, 255, 3, 1, 0; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; def c32, 0, 1, 2, 0.5;"
     "mov r2, c1; mov r5, c32; loop(1); breakif_ge r5, c1; mov r2, t0; add r5, r5, c32.y; endloop; mov r4, r2;"
     "mov colour0, r4; end"},
    // A reciprocal root of a negative number is no number, and two raised to it is none either.
    {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; rsq r0, t0; exp2 r0, r0; mov r4, r0;"
     "mov colour0, r4; end"},
    // A killed pixel runs on into a loop whose predicate comes from a register that nothing wrote.
    {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; kill t0; call_bool b3, 1; loop;"
     "if_lt r1, c2; continue; endif; mov r1, t0; endloop; endmain; func 1; mov r1, c1; endfunc; end"},
    // No number is greater than or equal to a NaN, so the loop runs its pass.
    {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; def c32, 0, 1, 0xffffffff, 0.5; mov r3, t2;"
     "loop(1); breakif_ge t0, c32.z; call 1; endloop; mov colour0, r3; endmain; func 1; mov r3, t0; endfunc; end"},
    // The wide flag on r3, the last source of the raw add, announces no word: arrays, buffers and memory alone take the
    // high half of their number from the word after the token, here the next add's. When the reader took that word
    // up, the rest of the next add read as an arc sine of r3.z.
    {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mov r3, t0; mov r4, t1;"
     "raw 3, 0x40004, 0x40004, 0x80040003; add r4, r4, r3.z; mov colour0, r4; end"},
    // A label given twice names its first body, at which a call's search from the start of the program stops.
    {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mov r1, t2; call 1; mov r4, r1;"
     "mov colour0, r4; endmain; func 1; mov r1, t0; endfunc; func 1; endfunc; end"},
    // A subroutine that calls itself around a loop that counts to two, inlined 32 deep into a pixel program that names
    // its own i0: each copy's loop became a hardware loop with an integer constant of its own, taken from 31 down, and
    // the last took i0, so that it ran the program's 255 passes.
    {"ps; def i0, 255, 1, 2, 0; dcl_pixel t2; def c32, 0, 1, 2, 0.5; call 1; mov colour0, r0; endmain;"
     "func 1; mov r7, c32; loop; breakif_ge r7, c32.z; mov r0, c2; add r7, r7, c32.y; endloop;"
     "loop; sub r0, r0, t2; endloop; call 1; endfunc; end"},
};

// Valid programs that once did not compile. A compile that fails is no fault to the fuzzer, so these run here.
const std::string REFUSED[] = {
    // The last add reads r0, and r1 = r0.1yz0, which is r0 with lanes x and w written over. When those writes moved
    // to a register of their own, they took the write of r0.y along, though the add's other source reads it beside
    // r0.x; the scheduler copied on and on, and gave up.
    {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mov r0, diffuse0; mov r1, t2; mov r1.xy, t0;"
     "mul r4, t2, r1.zyyy; mov r5, r4; mov r0.yw, r5.y; mov r1, r0.1yz0; add r6, r0, r1; add r6, r6, r5;"
     "mov colour0, r6; end"},
    // The wide flag on r3, the last source of each raw add, announces no word. The word after the token is the modifier
    // that negates r3, or the token of r16384; taken as the high half of r3's number, either made it too large, and the
    // program was refused.
    {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; mov r3, t0; mov r4, t1;"
     "raw 3, 0x40004, 0x40004, 0x80440003, 0x0000ba98; mov colour0, r4; end"},
    {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; mov r3, t0; mov r16384, t1;"
     "raw 3, 0x40004, 0x80040003, 0x00044000; mov colour0, r4; end"},
    // A subroutine that calls itself is inlined 32 deep. When the reader counted the instructions of all the copies
    // after the first and gave up inlining past 2,048, this one was refused, though its copies come to 32 adds once
    // the dead moves are gone. With inlining off, a subroutine that calls itself cannot compile at all.
    {"vs; dcl_vertex v0; mov r0, v0; call 1; mov position, r0; endmain; func 1; add r0, r0, c0;" +
     repeated("mov r5, r0;", 65) + "call 1; endfunc"},
    // The same count, over three call sites of a short subroutine that calls itself in an else arm.
    {"ps; def i0, 0, 1, 1, 0; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; dcl_sampler;"
     "dcl_sampler(1); dcl_sampler(2); def c32, 0, 1, 2, 0.5; def c33, -1, 4, 0.25, 3; mul r0, diffuse0.y, t0.yzxy;"
     "mov r1, t1; add r2, t2.zzwx, c6.xwyx; add r3, t0, t0; if_lt t0.xwyz, c32; call 1; endif; if_ge c1, c8; loop;"
     "breakif_ge r3, t0; call 1; endloop; else; mul r4, r0.zwwz, t0; mul r5.y, |r3.wyxz|, r3.z;"
     "mul r3.xyzw, -r0.zwwz, t0; call_bool b0, 1; endif; mov_marked r0.w, c5.xyzw_bias; add r6, r0, r1.zwwz;"
     "add r6, r6, r2; add r6, r6, r3.xxzz; add r6, r6, r0; add r6, r6, r1; mov colour0, r6; endmain;"
     "func 1; mul_d4 r1.1_z_, c4, c3.y_sat; dot2add r2, c32.yyyw, c32, r1.xzyy_sat; sample(1) r3, t1;"
     "sample_sat(1) r4.x0zw, -r1.xyzw; if_le t0.x, r3.xwxz_comp; mad_d8_sat r4.zw, t1.xwyw_comp, r2, c32.zzxw; else;"
     "call 1; mov r2, -r1.y; endif; loop(1); round r3.xz, t2; sample(2) r3.z, r4.xzzw; add r5.xzw, r3, r3.yzwy;"
     "endloop; mul r1.y, -r1.xyzw, |r4.-0yzw|; dot2add r0.y, r4, r0, r1; mov r1.xyz, c32.wyzz;"
     "exp2_parts r2.xy, r0.zwzz; if_lt -c10.xzzy, diffuse0; add r2, |r2.xyzw|, r1; endif; endfunc; end"},
};

TEST(CompilerFindings, StayMended) {
  for (const auto& [text, flags] : FINDINGS) EXPECT_EQ(check_compile({assemble(text), {flags}}), "") << text;
  for (const std::string& text : REFUSED) EXPECT_EQ(ExecutingCompiler().check_execution(text), "") << text;
}

// A fuzzer seldom grows a program this far in one direction.
TEST(CompilerExtremes, EndInTime) {
  const std::string start = "ps; dcl_pixel t0; def i0, 255, 0, 1, 0; mov r0, t0;", finish = "mov colour, r0";
  const std::string step = "mad r0, r0.yzwx, t0, c0;";
  const std::string bodies[] = {
      repeated("if_gt r0.x, c0.x;" + step, 40) + repeated("endif;", 40),
      repeated("loop;", 6) + step + repeated("endloop;", 6),
      repeated("loop; breakif_gt r0.x, c0.x;", 12) + step + repeated("endloop;", 12),
      repeated(repeated("loop; breakif_gt r0.x, c0.x;", 4) + step + repeated("endloop;", 4), 40),
      repeated("add r0, r0, r0.yzwx;", 100),
      repeated("if_lt t0.x, c0.x; mad r5, t0, c1, r0; endif;", 2000),  // The same dead value in each if.
      "mov r32767, r0; transpose r32767, r32767; mov r0, r32767;",
      "dcl_array x0[2147483647]; mov x0[r0.x], r0; mov r0, x0[2147483646];",
      "raw 71, 0x40000," + repeated("0x1040000,", 20000) + "0x40000;",  // An index within an index, and so on.
  };
  std::vector<std::string> programs;
  for (const std::string& body : bodies) programs.push_back(start + body + finish);
  // Programs that each pass once took the square of, or more: adds of values that many adds read, a long sum of a
  // pixel program's inputs, ifs with a fetch and a kill, calls of many subroutines and of one, returns, breaks, decided
  // ifs, counted loops, a deep nest of loops, values that a loop hands round, a block of thousands of like kills,
  // which issue one to a word, and thousands of subroutines called once each, in a loop, which are inlined in turn.
  // Thousands of values handed round make a loop body that the needed registers come back to once for each value, and
  // a block of thousands of ready nodes that issue one a cycle.
  const struct {
    const char* name;
    int repeats;
  } shapes[] = {{"adds", 8},          {"add_chains", 64},     {"pixel_adds", 256},
                {"pixel_adds", 4000}, {"pixels", 512},        {"pixel_samples", 64},
                {"calls", 200},       {"calls_of_one", 200},  {"returns", 300},
                {"breaks", 400},      {"else_chain", 400},    {"counted_loops", 400},
                {"kills", 256},       {"nested_loops", 800},  {"handed_round", 1000},
                {"kills", 4000},      {"handed_round", 8000}, {"calls_once", 8000}};
  for (const auto& [name, repeats] : shapes) programs.push_back(find_shape(name)->text(repeats));
  for (const std::string& program : programs) {
    CompileCase compile{assemble(program)};
    compile.host.linkage.mode = LinkMode::LINKED;  // Values are not the point, and would take long.
    EXPECT_EQ(check_compile(compile), "") << program.substr(0, 80);
  }

  // One of the fuzzer's findings, shrunk: a subroutine that calls itself within nested ifs, called in a loop and after
  // it. Each of the attempts before inlining was turned off inlined it 32 deep again, and allocated registers for all
  // the copies; the whole finding took seconds.
  const char* const self_calling =
      "vs; def c32, 0, 1, 2, 0.5; def c33, -1, 4, 0.25, 3; mov r0, v0.zxzx; if_lt r2.xzww, c11; mov r5.x, c32.x; loop;"
      "if_le c7.zyzx, t2; log2(3) r0.w, r4; call 2; endif; mov r5.x, c32.x; if_le c7.zyzx, t2;"
      "add r4, |r0.xzww|, |diffuse0.w|; add r3, r0, t0; log2(3) r0.w, r4; mov r0, t1; pow r8.y, r8.y, c27.x;"
      "dcl_pixel_sat t2.xyzw; dcl_pixel diffuse0; mad r6.xyz, r10.xyz0, c20, r6; max r0.yz, v0.xzwy, c32.zxwz;"
      "mul r2.y, r2.0yzw, r1.y; mov r1, t1; call 2; endif; endloop; mov r5.x, c32.x; loop; endloop; endif;"
      "add_d8 r4.xyzw, r4, r2; add r0.z, r3, r0.wwyz; mul r3, v1.xzxx, v3.wzxy; call 2; add position0.xz, r0, r0.x;"
      "cossin_d8_sat r0.xyz1, -r1.x; add r4, r4, r3; mul diffuse0, r1, r1.w; add r1, diffuse0, t0;"
      "mul r10.xyz, c62, r4.w; add t1, r3, c8; endmain;"
      "func 2; if_lt r0.x, c0.x; if_le c7.zyzx, t2; add r3, r0, t0; log2(3) r0.w, r4; mov r0, t1; acos r3.yzw, r3.x;"
      "dot2add r2, r0.wwzz, r3.z, c10; if_ge r8.y, r0.0; loop; log r0, r5.x; if_ne c10.zwzz, -r2.xyzw;"
      "if_ge r1.z, r2.x; mov r0, r1; endif; endif; endloop; dcl_pixel_sat t2.xyzw; dcl_pixel diffuse0; endif; call 2;"
      "endif; endif; endfunc; end";
  CompileCase compile{assemble(self_calling)};
  compile.host.linkage.mode = LinkMode::LINKED;
  EXPECT_EQ(check_compile(compile), "");

  // The same finding, shrunk less far. Inlined, the calls leave chains of copies of one register, of which each copy
  // interferes with the rest until they are merged. Coalescing took a round, and a new graph, for each.
  const char* const chained_copies =
      "vs; loop; call 2; if_lt v0, c0; mov r1, t1; call 2; endif; endloop; call 2; endmain;"
      "func 2; if_lt r0, c0; mov r0, t1; if_ge v0, v0.0; if_ne c10, v0; mov r0, r1; else; mov position0, r0; endif;"
      "dcl_pixel t2; dcl_pixel diffuse0; endif; call 2; endif; endfunc; end";
  EXPECT_EQ(check_compile({assemble(chained_copies)}), "");

  // Calls of a subroutine whose second if tests what its first one computes. Inlined, each call's first if is left
  // empty only when the next call's second if goes, after the cleanup has passed it. A sweep, and a pass of dead-code
  // elimination over the whole program, for each of the calls took seconds and held 60 MB, where one sweep holds 29.
  constexpr int CALLS = 768;
  constexpr size_t MOST_BYTES = size_t{40} << 20;
  const std::string emptied_in_turn = "ps;" + repeated("call 2;", CALLS) + "endmain; func 2;" +
                                      repeated("if_ge c0.ywwy, r0; mul r2, r3.y, c3; endif; if_ge r1.z, r2.x;", 2) +
                                      "endif; endif; endfunc; end";
  const CompileCost cost = measure_compile({assemble(emptied_in_turn)});
  EXPECT_EQ(cost.status, CompileStatus::OK);
  EXPECT_LE(cost.peak_bytes, MOST_BYTES);
}

// Liveness once kept what was live in every block for every value, and united what every block wrote for each
// subroutine: the memory grew with the square of the program, and the time with its cube. Sums of a pixel program's
// inputs make one shared sum after another that takes over the readers of the one before, and each once copied them.
// Unrolling once listed the body of every loop of a nest afresh, which held the square of the nest's depth.
TEST(CompilerExtremes, HoldWhatTheProgramNeeds) {
  constexpr size_t MOST_GROWTH_PER_DOUBLING_IN_TENTHS = 25;
  const struct {
    const char* name;
    int repeats;
  } shapes[] = {{"calls", 400}, {"nested_ifs", 400}, {"calls_of_one", 500}, {"pixel_adds", 500}, {"nested_loops", 400}};
  for (const auto& [name, repeats] : shapes) {
    const ProgramShape& shape = *find_shape(name);
    const size_t smaller = measure_compile({assemble(shape.text(repeats))}).peak_bytes;
    const size_t larger = measure_compile({assemble(shape.text(2 * repeats))}).peak_bytes;
    EXPECT_LE(larger * 10, smaller * MOST_GROWTH_PER_DOUBLING_IN_TENTHS) << name;
  }
}

// Inlined chains of calls leave values that live across nearly every block, a million pairs of block and value at 8
// repeats. Liveness kept two words for each, about 26 MB of that compile's 56; a byte or so is what they need. They
// live across long stretches of consecutive blocks with the same channels live all along, and a record for each
// stretch needs less again: a byte for each pair was 39 MB of the compile at 10 repeats, the stretches leave under 30.
TEST(CompilerExtremes, HoldAboutAByteForEachBlockThatAValueLivesAcross) {
  const struct {
    int repeats;
    size_t most_bytes;
  } cases[] = {{8, size_t{40} << 20}, {10, size_t{34} << 20}};
  for (const auto& [repeats, most_bytes] : cases) {
    const CompileCost cost = measure_compile({assemble(find_shape("chains")->text(repeats))});
    EXPECT_EQ(cost.status, CompileStatus::OK) << repeats;
    EXPECT_LE(cost.peak_bytes, most_bytes) << repeats;
  }
}

// Nests of loops left by breaks make about twelve blocks for each loop, and every block holds two markers, so that most
// of such a compile's memory is instructions that hold nothing. Each carried the records that only definitions of
// constants, declarations and fetches fill, 21.6 MB here, where one with the records kept apart from it holds 17.7.
TEST(CompilerExtremes, HoldOnlyTheAttributesThatAnInstructionUses) {
  constexpr int REPEATS = 256;
  constexpr size_t MOST_BYTES = size_t{19} << 20;
  const CompileCost cost = measure_compile({assemble(find_shape("loops")->text(REPEATS))});
  EXPECT_LE(cost.peak_bytes, MOST_BYTES);
}

// The ifs of a subroutine test temporaries of the compiler's own, each written in one lane. Each call site took a copy
// of every one of them, and handed it round the program to the next call: 98 values for each of 385 calls here, and
// 120 MB, where a compile that leaves them to the subroutine holds a fifth of that.
TEST(CompilerExtremes, LeaveASubroutineItsOwnTemporaries) {
  constexpr int REPEATS = 128;
  constexpr size_t MOST_BYTES = size_t{40} << 20;
  const CompileCost cost = measure_compile({assemble(find_shape("chains")->text(REPEATS))});
  EXPECT_LE(cost.peak_bytes, MOST_BYTES);
}

}  // namespace
}  // namespace tessu::test
