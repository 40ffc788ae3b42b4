#include "tests/models/hostile/program_shapes.h"

#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

// The shapes cycle through so many constant registers, which a vertex and a pixel program both have.
constexpr int CONSTANTS_CYCLED = 200;
constexpr int SAMPLER_COUNT = 16;
// The registers that hold the values that a chain adds.
constexpr int SHARED_VALUE_COUNT = 8;
constexpr int PIXEL_INPUT_COUNT = 4;
constexpr int LOOPS_IN_A_NEST = 4;

// Each line made from its number, from 0.
template <typename Line>
std::string numbered(int count, Line line) {
  std::string all;
  for (int k = 0; k < count; ++k) all += line(k);
  return all;
}

std::string name(const char* file, int number) { return file + std::to_string(number); }
std::string cycled_constant(int k) { return name("c", k % CONSTANTS_CYCLED); }

// A chain of adds in a loop, each reading a value from before it.
std::string adds(int repeats) {
  return "vs; dcl_vertex v0; dcl_vertex v1; def i0, 96, 0, 1, 0; mul r1, v0, c1; mov r0, v1; loop;" +
         repeated("add r0, r0, r1;", repeats) + "endloop; mov position, r0";
}

// A chain of adds that goes round the same values, each a product of its own.
std::string add_chains(int repeats) {
  return "vs; dcl_vertex v0; dcl_vertex v1;" +
         numbered(SHARED_VALUE_COUNT,
                  [](int k) { return "mul " + name("r", k + 1) + ", v0, " + name("c", k + 1) + ";"; }) +
         "mov r0, v1;" +
         repeated(numbered(SHARED_VALUE_COUNT, [](int k) { return "add r0, r0, " + name("r", k + 1) + ";"; }),
                  repeats) +
         "mov position, r0";
}

// The same over the inputs of a pixel program.
std::string pixel_adds(int repeats) {
  return "ps;" + numbered(PIXEL_INPUT_COUNT, [](int k) { return "dcl_pixel " + name("t", k) + ";"; }) + "mov r0, t0;" +
         repeated(numbered(PIXEL_INPUT_COUNT, [](int k) { return "add r0, r0, " + name("t", k) + ";"; }), repeats) +
         "mov colour, r0";
}

// Ifs one after another, each with a sample and a kill.
std::string pixels(int repeats) {
  return "ps; dcl_pixel t0; dcl_pixel t1; dcl_sampler; mov r0, t0;" +
         numbered(repeats,
                  [](int k) {
                    return "if_lt r0.x, " + cycled_constant(k) + ".x; sample r1, r0; add r0, r0, r1; kill r0; endif;";
                  }) +
         "mov colour, r0";
}

// Ifs one after another that each hold only a kill, all on the same test.
std::string kills(int repeats) {
  return "ps; dcl_pixel t0; mov r0, t0;" + repeated("if_lt t0.x, c0.x; kill t0; endif;", repeats) + "mov colour, r0";
}

// A sum of samples from every sampler in turn.
std::string pixel_samples(int repeats) {
  const auto sampler = [](int k) { return k == 0 ? std::string() : "(" + std::to_string(k) + ")"; };
  const auto sample = [&](int k) {
    const std::string sampled = name("r", k % SHARED_VALUE_COUNT + 1);
    return "sample" + sampler(k) + " " + sampled + ", " + name("t", k % 2) + "; add r0, r0, " + sampled + ";";
  };
  return "ps; dcl_pixel t0; dcl_pixel t1;" +
         numbered(SAMPLER_COUNT, [&](int k) { return "dcl_sampler" + sampler(k) + ";"; }) + "mov r0, t0;" +
         repeated(numbered(SAMPLER_COUNT, sample), repeats) + "mov colour, r0";
}

// Subroutines that each rotate and scale the running value by a constant, each called twice in a row.
std::string calls(int repeats) {
  const auto call = [](int k) { return repeated("call " + std::to_string(k + 1) + ";", 2); };
  const auto subroutine = [](int k) {
    return "func " + std::to_string(k + 1) + "; mad r0, r0.yzwx, v0, " + cycled_constant(k) + "; endfunc;";
  };
  return "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0;" + numbered(repeats, call) + "mov position, r0; endmain;" +
         numbered(repeats, subroutine) + "end";
}

// Subroutines that each add and scale the running value, each called once, in turn, within an if within a loop.
std::string calls_once(int repeats) {
  const auto call = [](int k) { return "call " + std::to_string(k + 1) + ";"; };
  const auto subroutine = [](int k) {
    return "func " + std::to_string(k + 1) + "; add r0, r0, v0; mul r0, r0, " + cycled_constant(k) + "; endfunc;";
  };
  return "vs; dcl_vertex v0; mov r0, v0; loop; if_lt r0.x, c0.x;" + numbered(repeats, call) +
         "endif; endloop; mov position, r0; endmain;" + numbered(repeats, subroutine) + "end";
}

// Loops in the main program that call the head of a chain of subroutines, each with nested ifs and calling the next.
// Inlined, each call leaves a chain of copies of one register, which are free of each other only once merged.
std::string chains(int repeats) {
  constexpr int CHAIN_LENGTH = 32;
  const auto subroutine = [](int k) {
    const std::string next = k + 1 < CHAIN_LENGTH ? "call " + std::to_string(k + 2) + ";" : "";
    return "func " + std::to_string(k + 1) +
           "; if_lt r0, c0; mov r0, t1; if_ge v0, v0.0; if_ne c10, v0; mov r0, r1; else; mov position0, r0; endif;"
           "endif;" +
           next + "endif; endfunc;";
  };
  return "vs;" + repeated("loop; call 1; if_lt v0, c0; mov r1, t1; call 1; endif; endloop; call 1;", repeats) +
         "mov position0, r0; endmain;" + numbered(CHAIN_LENGTH, subroutine) + "end";
}

// One subroutine with an if in it, called over and over.
std::string calls_of_one(int repeats) {
  return "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0;" + repeated("call 1;", repeats) +
         "mov position, r0; endmain; func 1; if_gt r0.x, c0.x; mad r0, r0.yzwx, v0, c1; endif; endfunc; end";
}

// A subroutine that many returns in ifs leave, each after an add.
std::string returns(int repeats) {
  return "vs; dcl_vertex v0; mov r0, v0; call 1; mov position, r0; endmain; func 1;" +
         numbered(repeats,
                  [](int k) {
                    return "add r0, r0, " + cycled_constant(k) + "; if_gt r0.x, " + cycled_constant(k) +
                           ".y; return; endif;";
                  }) +
         "endfunc";
}

// Ifs nested inside one another, each changing the value that the next one tests.
std::string nested_ifs(int repeats) {
  return "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0;" +
         repeated("if_gt r0.x, c0.x; mad r0, r0.yzwx, v0, c1;", repeats) + repeated("endif;", repeats) +
         "mov position, r0";
}

// Ifs each in the else arm of the one before. Their tests come round again, so that the later ones are decided.
std::string else_chain(int repeats) {
  return "vs; dcl_vertex v0; mov r0, v0;" +
         numbered(repeats,
                  [](int k) {
                    return "if_lt v0.x, " + cycled_constant(k) + ".x; add r0, r0, " + cycled_constant(k) + "; else;";
                  }) +
         repeated("endif;", repeats) + "mov position, r0";
}

// Ifs one after another, each computing the same value into a register that nothing reads.
std::string dead_ifs(int repeats) {
  return "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0;" +
         numbered(repeats,
                  [](int k) { return "if_lt v0.x, " + cycled_constant(k) + ".x; mad r5, v0, c1, v1; endif;"; }) +
         "mov position, r0";
}

// Loops one after another whose count is known, each a candidate for unrolling.
std::string counted_loops(int repeats) {
  return "vs; dcl_vertex v0; dcl_vertex v1; def i0, 4, 0, 1, 0; mov r0, v0;" +
         numbered(repeats, [](int k) { return "loop; mad r0, r0, " + cycled_constant(k) + ", v1; endloop;"; }) +
         "mov position, r0";
}

// One loop that many breaks leave, each after an add.
std::string breaks(int repeats) {
  return "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0; loop;" +
         numbered(repeats,
                  [](int k) {
                    return "breakif_gt r0.x, " + cycled_constant(k) + ".x; add r0, r0, " + cycled_constant(k) + ";";
                  }) +
         "endloop; mov position, r0";
}

// Nests of four loops one after another, each loop left by a break whose count the compiler cannot know.
std::string loops(int repeats) {
  const std::string leave = "breakif_gt r0.x, c0.x;";
  return "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0;" +
         repeated(repeated("loop;" + leave, LOOPS_IN_A_NEST) + "mad r0, r0.yzwx, v0, c1;" +
                      repeated("endloop;", LOOPS_IN_A_NEST),
                  repeats) +
         "mov position, r0";
}

// Loops nested inside one another, with one instruction at the heart of the nest.
std::string nested_loops(int repeats) {
  return "ps; dcl_pixel t0; def i0, 255, 0, 1, 0; mov r0, t0;" + repeated("loop;", repeats) +
         "mad r0, r0.yzwx, t0, c0;" + repeated("endloop;", repeats) + "mov colour, r0";
}

// Values that a loop hands round, each to the one before it, so that the copies on its back edge wait on one another
// in a chain as long as the loop has values.
std::string handed_round(int repeats) {
  const std::string spare = name("r", repeats + 1);
  const auto value = [](int k) {
    return "mad " + name("r", k + 1) + ", v1, " + cycled_constant(k) + ", " + cycled_constant(k / CONSTANTS_CYCLED) +
           ";";
  };
  const auto hand_on = [](int k) { return "mov " + name("r", k) + ", " + name("r", k + 1) + ";"; };
  return "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0;" + numbered(repeats, value) +
         "loop; breakif_gt r0.x, c0.x; mov " + spare + ", r0;" + numbered(repeats, hand_on) + "mov " +
         name("r", repeats) + ", " + spare + "; endloop; mov position, r0";
}

}  // namespace

const ProgramShape PROGRAM_SHAPES[] = {
    {"adds", adds},
    {"add_chains", add_chains},
    {"pixel_adds", pixel_adds},
    {"pixels", pixels},
    {"kills", kills},
    {"pixel_samples", pixel_samples},
    {"calls", calls},
    {"calls_once", calls_once},
    {"chains", chains},
    {"calls_of_one", calls_of_one},
    {"returns", returns},
    {"nested_ifs", nested_ifs},
    {"else_chain", else_chain},
    {"dead_ifs", dead_ifs},
    {"counted_loops", counted_loops},
    {"breaks", breaks},
    {"loops", loops},
    {"nested_loops", nested_loops},
    {"handed_round", handed_round},
};
const size_t PROGRAM_SHAPE_COUNT = std::size(PROGRAM_SHAPES);

std::string repeated(const std::string& text, int times) {
  std::string all;
  while (times-- > 0) all += text;
  return all;
}

const ProgramShape* find_shape(const std::string& name) {
  for (const ProgramShape& shape : PROGRAM_SHAPES) {
    if (name == shape.name) return &shape;
  }
  return nullptr;
}

CompileCase shape_of_size(const ProgramShape& shape, size_t tokens) {
  int repeats = 1;
  while (assemble(shape.text(repeats)).size() < tokens) repeats *= 2;
  for (int step = repeats / 4; step > 0; step /= 2) {
    if (assemble(shape.text(repeats - step)).size() >= tokens) repeats -= step;
  }
  return {assemble(shape.text(repeats))};
}

}  // namespace tessu::test
