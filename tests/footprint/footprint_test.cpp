// The handheld has little memory and small stacks, and the largest fixed-function state must compile in both.
#include <gtest/gtest.h>
#include <pthread.h>

#include "tests/models/fixedfunction/typical_states.h"
#include "tests/models/state_compiler/state_compiler.h"

namespace tessu::test {
namespace {

constexpr size_t KIBIBYTE = 1024;
constexpr size_t MEBIBYTE = 1024 * KIBIBYTE;

void compile_both_programs(StateCompiler& compiler) {
  ASSERT_EQ(compiler.compile(ShaderKind::PIXEL), CompileStatus::OK);
  ASSERT_EQ(compiler.compile(ShaderKind::VERTEX), CompileStatus::OK);
}

TEST(Footprint, TheLargestCompileTakesAtMostOneMebibyte) {
  StateCompiler compiler(largest_state());
  compile_both_programs(compiler);
  EXPECT_LE(compiler.host.peak_bytes(), MEBIBYTE);
  RecordProperty("peak_bytes", static_cast<int>(compiler.host.peak_bytes()));
}

// An overflow ends the test program: the guard below the stack is too wide for any frame to step over.
TEST(Footprint, TheLargestCompileFitsASmallStack) {
  pthread_attr_t small_stack;
  ASSERT_EQ(pthread_attr_init(&small_stack), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&small_stack, 64 * KIBIBYTE), 0);
  ASSERT_EQ(pthread_attr_setguardsize(&small_stack, MEBIBYTE), 0);

  StateCompiler compiler(largest_state());
  const auto work = [](void* compiler) -> void* {
    compile_both_programs(*static_cast<StateCompiler*>(compiler));
    return nullptr;
  };
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &small_stack, work, &compiler), 0);
  EXPECT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&small_stack);
}

}  // namespace
}  // namespace tessu::test
