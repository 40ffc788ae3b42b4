// compile_cost <file>...: what each compile of the compiler fuzzer's files costs, as the public entry runs it.
// compile_cost --print <file>: the file's program, in the assembler's language.
// compile_cost --check <file>...: whether each compiles to what the token interpreter computes, where it compiles.
// compile_cost --shape <name> [<largest tokens>]: one shape of program at sizes that double from about 1,000 tokens.
#include <malloc.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tests/models/hostile/compile_case.h"
#include "tests/models/hostile/program_shapes.h"

using namespace tessu;
using namespace tessu::test;

namespace {

constexpr size_t FIRST_SIZE = 1000;
constexpr size_t DEFAULT_LARGEST = 64000;

CompileCase read_case(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "compile_cost: cannot read " << path << '\n';
    std::exit(EXIT_FAILURE);
  }
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
  return CompileCase::from_bytes(bytes.data(), bytes.size());
}

void print_cost(const std::string& name, const CompileCase& compile) {
  const CompileCost cost = measure_compile(compile);
  std::printf("%-32s %8zu tokens  status %2u  %10.1f ms  %9.0f KiB\n", name.c_str(), compile.tokens.size(),
              static_cast<unsigned>(cost.status), cost.seconds * 1e3, cost.peak_bytes / 1024.0);
  std::fflush(stdout);
}

int print_shape(const std::string& name, size_t largest) {
  const ProgramShape* const shape = find_shape(name);
  if (shape == nullptr) {
    std::cerr << "compile_cost: no shape " << name << "; there are";
    for (size_t i = 0; i < PROGRAM_SHAPE_COUNT; ++i) std::cerr << ' ' << PROGRAM_SHAPES[i].name;
    std::cerr << '\n';
    return EXIT_FAILURE;
  }
  for (size_t size = FIRST_SIZE; size <= largest; size *= 2) {
    print_cost(name + '/' + std::to_string(size), shape_of_size(*shape, size));
  }
  return EXIT_SUCCESS;
}

}  // namespace

int main(int count, char** arguments) {
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  const std::string first = count > 1 ? arguments[1] : "";
  if (first == "--print" && count == 3) {
    std::cout << to_string(read_case(arguments[2])) << std::endl;
    return EXIT_SUCCESS;
  }
  if (first == "--check" && count > 2) {
    int wrong = 0;
    for (int i = 2; i < count; ++i) {
      const std::string complaint = check_compile(read_case(arguments[i]));
      std::cout << arguments[i] << (complaint.empty() ? ": agrees\n" : ":\n" + complaint);
      wrong += !complaint.empty();
    }
    return wrong == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
  }
  if (first == "--shape" && (count == 3 || count == 4)) {
    return print_shape(arguments[2], count == 4 ? std::stoul(arguments[3]) : DEFAULT_LARGEST);
  }
  if (count < 2 || first.rfind("--", 0) == 0) {
    std::cerr
        << "usage: compile_cost <file>... | --print <file> | --check <file>... | --shape <name> [<largest tokens>]\n";
    return EXIT_FAILURE;
  }
  for (int i = 1; i < count; ++i) print_cost(arguments[i], read_case(arguments[i]));
  return EXIT_SUCCESS;
}
