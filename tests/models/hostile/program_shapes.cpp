#include "tests/models/hostile/program_shapes.h"

#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

std::string repeated(const std::string& text, int times) {
  std::string all;
  while (times-- > 0) all += text;
  return all;
}

// A chain of adds in a loop, each reading a value from before it.
std::string adds(int repeats) {
  return "vs; dcl_vertex v0; dcl_vertex v1; def i0, 96, 0, 1, 0; mul r1, v0, c1; mov r0, v1; loop;" +
         repeated("add r0, r0, r1;", repeats) + "endloop; mov position, r0";
}

// Loops one after another whose count is known, each a candidate for unrolling.
std::string counted_loops(int repeats) {
  std::string loops;
  for (int loop = 0; loop < repeats; ++loop)
    loops += "loop; mad r0, r0, c" + std::to_string(loop % 200) + ", v1; endloop;";
  return "vs; dcl_vertex v0; dcl_vertex v1; def i0, 4, 0, 1, 0; mov r0, v0;" + loops + "mov position, r0";
}

// One loop that many breaks leave, each after an add.
std::string breaks(int repeats) {
  std::string body;
  for (int exit = 0; exit < repeats; ++exit) {
    const std::string constant = "c" + std::to_string(exit % 200);
    body += "breakif_gt r0.x, " + constant + ".x; add r0, r0, " + constant + ";";
  }
  return "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0; loop;" + body + "endloop; mov position, r0";
}

// A subroutine that many returns in ifs leave, each after an add.
std::string returns(int repeats) {
  std::string body;
  for (int exit = 0; exit < repeats; ++exit) {
    const std::string constant = "c" + std::to_string(exit % 200);
    body += "add r0, r0, " + constant + "; if_gt r0.x, " + constant + ".y; return; endif;";
  }
  return "vs; dcl_vertex v0; mov r0, v0; call 1; mov position, r0; endmain; func 1;" + body + "endfunc";
}

// Ifs each in the else arm of the one before. Their tests come round again, so that the later ones are decided.
std::string else_chain(int repeats) {
  std::string opened, closed;
  for (int depth = 0; depth < repeats; ++depth) {
    const std::string constant = "c" + std::to_string(depth % 200);
    opened += "if_lt v0.x, " + constant + ".x; add r0, r0, " + constant + "; else;";
    closed += "endif;";
  }
  return "vs; dcl_vertex v0; mov r0, v0;" + opened + closed + "mov position, r0";
}

// Subroutines that each rotate and scale the running value by a constant, each called twice in a row.
std::string calls(int repeats) {
  constexpr int CONSTANTS_USED = 200;  // well within the constant file, which the subroutines share
  std::string main = "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0;";
  std::string subroutines;
  for (int label = 1; label <= repeats; ++label) {
    const std::string call = "call " + std::to_string(label) + ";";
    main += call + call;
    subroutines += "func " + std::to_string(label) + "; mad r0, r0.yzwx, v0, c" +
                   std::to_string((label - 1) % CONSTANTS_USED) + "; endfunc;";
  }
  return main + "mov position, r0; endmain;" + subroutines + "end";
}

// Ifs nested inside one another, each changing the value that the next one tests.
std::string nested_ifs(int repeats) {
  return "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0;" +
         repeated("if_gt r0.x, c0.x; mad r0, r0.yzwx, v0, c1;", repeats) + repeated("endif;", repeats) +
         "mov position, r0";
}

// One subroutine with an if in it, called over and over.
std::string calls_of_one(int repeats) {
  return "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0;" + repeated("call 1;", repeats) +
         "mov position, r0; endmain; func 1; if_gt r0.x, c0.x; mad r0, r0.yzwx, v0, c1; endif; endfunc; end";
}

// Nests of four loops one after another, each loop left by a break whose count the compiler cannot know.
std::string loops(int repeats) {
  const std::string leave = "breakif_gt r0.x, c0.x;";
  return "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0;" +
         repeated(repeated("loop;" + leave, 4) + "mad r0, r0.yzwx, v0, c1;" + repeated("endloop;", 4), repeats) +
         "mov position, r0";
}

// Ifs one after another, each computing the same value into a register that nothing reads.
std::string dead_ifs(int repeats) {
  constexpr int CONDITIONS = 200;  // constant registers that the tests cycle through
  std::string text = "vs; dcl_vertex v0; dcl_vertex v1; mov r0, v0;";
  for (int i = 0; i < repeats; ++i) {
    text += "if_lt v0.x, c" + std::to_string(i % CONDITIONS) + ".x; mad r5, v0, c1, v1; endif;";
  }
  return text + "mov position, r0";
}

}  // namespace

const ProgramShape PROGRAM_SHAPES[] = {
    {"adds", adds},         {"breaks", breaks},         {"counted_loops", counted_loops},
    {"dead_ifs", dead_ifs}, {"else_chain", else_chain}, {"returns", returns},
    {"calls", calls},       {"nested_ifs", nested_ifs}, {"calls_of_one", calls_of_one},
    {"loops", loops},
};
const size_t PROGRAM_SHAPE_COUNT = std::size(PROGRAM_SHAPES);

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
