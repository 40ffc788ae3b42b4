// The compiler as a host sees it, through create, compile and destroy alone.
#include <gtest/gtest.h>

#include "compiler/core/pipeline/result_codes.h"
#include "compiler/include/compiler.h"
#include "compiler/include/il/tokens.h"
#include "tests/models/compiler/compile_records.h"
#include "tests/models/compiler/test_host.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

// Needs more than one instruction in the pixel stage: the limit test grants it exactly one and
// expects the compile to fail.
constexpr const char* PIXEL_PROGRAM = R"(
    ps; dcl_pixel diffuse; dcl_pixel t0; dcl_sampler(0)
    sample(0) r0, t0
    if_ge r0.x, c1.y; mad r0, r0_bias, c1, diffuse; endif
    mov colour, r0)";

class InterfaceTest : public testing::Test, protected CompileRecords {
 protected:
  // Makes every test of this fixture a leak check as well. The handle has to go before the count,
  // because it holds host blocks of its own between compiles. Where no handle was created, or the
  // last creation failed, the destroy is skipped and the count must still be zero.
  void TearDown() override {
    if (handle) {
      EXPECT_EQ(compiler_destroy(handle), CompileStatus::OK);
    }
    EXPECT_EQ(host.live_blocks(), 0);
  }

  // The new handle replaces the stored one without destroying it, so a test that already holds a
  // live handle must destroy that first or TearDown finds its blocks. A failed creation stores
  // null, which TearDown accepts.
  CompilerHandle* create(const CompilerHostRecord& record) {
    return handle = compiler_create(&record, this, COMPILER_INTERFACE_VERSION);
  }
  CompileStatus compile(Tokens tokens) {
    set_program(std::move(tokens));
    return compiler_compile(handle, request, result);
  }
  // Copies the words out, so that they can be compared with those of a later compile that uses the
  // same result. The program size is in bytes, hence the division: 12 bytes are 3 words.
  std::vector<uint32_t> program_words() const {
    return {result.program_words, result.program_words + result.program_size / sizeof(uint32_t)};
  }

  TestHost host;
  CompilerHandle* handle = nullptr;
};

TEST_F(InterfaceTest, CreateRefusesAnIncompleteHostWithoutAllocating) {
  using Host = CompilerHostRecord;
  // Takes a pointer to member of deduced type because the callbacks differ in their signatures.
  // Each call starts from a fresh complete record, so exactly one callback is missing at a time.
  const auto without = [&](auto Host::*callback) {
    Host record = host.record();
    record.*callback = nullptr;
    return record;
  };
  for (const Host& record :
       {without(&Host::allocate), without(&Host::free), without(&Host::query), without(&Host::file_open),
        without(&Host::file_close), without(&Host::file_read), without(&Host::file_write)}) {
    EXPECT_EQ(create(record), nullptr);
  }
  const Host complete = host.record();
  EXPECT_EQ(compiler_create(nullptr, this, COMPILER_INTERFACE_VERSION), nullptr);
  EXPECT_EQ(compiler_create(&complete, nullptr, COMPILER_INTERFACE_VERSION), nullptr);
  // Still zero after all nine refusals, so the arguments are checked before the host is asked for
  // any memory.
  EXPECT_EQ(host.requests(), 0);

  // The refusal is spent on one request: the first creation returns null, and the second, with the
  // same record, succeeds.
  host.fail_allocation();
  EXPECT_EQ(create(complete), nullptr);
  EXPECT_NE(create(complete), nullptr);
}

TEST_F(InterfaceTest, NullHandleAndUnknownTargetAreReported) {
  // No handle has been created yet, so this passes null to the compile.
  EXPECT_EQ(compile(assemble(PIXEL_PROGRAM)), CompileStatus::INVALID_HANDLE);
  EXPECT_EQ(compiler_destroy(nullptr), CompileStatus::INVALID_HANDLE);

  CompilerHostRecord record = host.record();
  // Creation accepts a record without a target; the error comes only with the first compile.
  record.target_kind = TargetKind::NONE;
  ASSERT_NE(create(record), nullptr);
  EXPECT_EQ(compile(assemble(PIXEL_PROGRAM)), CompileStatus::UNSUPPORTED_TARGET);
}

TEST_F(InterfaceTest, AStageThatTheTargetLacksFailsAndLeavesTheHandleUsable) {
  create(host.record());
  // What the handle itself keeps between compiles. A failed compile must come back to this number
  // and not to zero.
  const int resident_blocks = host.live_blocks();
  for (uint8_t type : {2, 3, 6, 255}) {
    Tokens tokens = assemble(PIXEL_PROGRAM);
    // The version token is the second word, so replacing it changes the stage and leaves the rest
    // of the program as it was.
    tokens[1] = il::VersionToken{il::ShaderType{type}}.encode();
    EXPECT_EQ(compile(tokens), CompileStatus::INDEX_OUT_OF_RANGE) << int{type};
    EXPECT_EQ(host.live_blocks(), resident_blocks) << int{type};
  }
  // And half way through the translation, with a unit that already holds blocks and registers.
  EXPECT_EQ(compile(assemble("ps; mov r0, c1; mov r1, c224; mov colour, r0")), CompileStatus::TOO_MANY_FLOAT_CONSTANTS);
  EXPECT_EQ(host.live_blocks(), resident_blocks);
  EXPECT_EQ(compile(assemble(PIXEL_PROGRAM)), CompileStatus::OK);
  EXPECT_EQ(result.shader_kind, ShaderKind::PIXEL);
  EXPECT_EQ(result.target_kind, TargetKind::VELKOR);
}

TEST_F(InterfaceTest, EachStageHasItsOwnInstructionLimitOfAtMostTheHardwares) {
  const auto status = [&](uint32_t vertex_limit, uint32_t pixel_limit, const std::string& program) {
    CompilerHostRecord record = host.record();
    record.vertex_instruction_limit = vertex_limit;
    record.pixel_instruction_limit = pixel_limit;
    // Each call needs its own record, hence a new handle. On the first call the handle is null and
    // the destroy merely reports that, which is ignored here.
    compiler_destroy(handle);
    create(record);
    return compile(assemble(program));
  };
  // The vertex limit of 1 does not touch a pixel program, and a pixel limit of 0 does not mean
  // that no instruction is allowed. With the two numbers exchanged, the same program fails.
  EXPECT_EQ(status(1, 0, PIXEL_PROGRAM), CompileStatus::OK);
  EXPECT_EQ(status(0, 1, PIXEL_PROGRAM), CompileStatus::COMPILE_FAILED);

  std::string too_long = "vs; mov r0, c0;";
  // Every instruction reads what the one before it wrote, so the whole chain stays needed by the
  // final output. Four are added per round, which together with the two moves exceeds the maximum.
  // The host's limit of UINT32_MAX must not lift that bound.
  for (uint32_t n = 0; n < MAX_INSTRUCTION_LIMIT / 4; ++n)
    too_long += "rcp r0, r0.w; exp2 r0, r0.w; sin r0, r0.w; sqrt r0, r0.w;";
  EXPECT_EQ(status(UINT32_MAX, 0, too_long + "mov position, r0"), CompileStatus::COMPILE_FAILED);
}

TEST_F(InterfaceTest, TheResultNamesTheConstantsAndResourcesThatAreRead) {
  create(host.record());
  ASSERT_EQ(compile(assemble("ps; dcl_pixel t0; dcl_sampler(3); sample(3) r0, t0; mova a0, c1; add r0, r0, c20[a0.x];"
                             "loop; mul r0, r0, c40[loop]; endloop; mov colour, r0")),
            CompileStatus::OK);
  // An indexed read is recorded under its base number, 20 for the address register and 40 for the
  // loop index. c1 is read too, but directly, and so must not appear in this set.
  for (int number = 0; number < ConstantRegisterSet::SIZE; ++number) {
    EXPECT_EQ(result.constants_used.indexed.test(number), number == 20 || number == 40) << number;
    EXPECT_EQ(result.resources_used.resources.test(number), number == 3) << number;
  }
}

TEST_F(InterfaceTest, EveryFailedAllocationUnwindsCleanly) {
  create(host.record());
  const int resident_blocks = host.live_blocks();
  const int before = host.requests();
  ASSERT_EQ(compile(assemble(PIXEL_PROGRAM)), CompileStatus::OK);
  // A successful compile tells how many requests there are to fail. The loop below then refuses
  // each in turn: with 0 granted the first is refused, with 1 granted the second, and so on to the
  // last.
  const int allocations = host.requests() - before;
  const std::vector<uint32_t> expected = program_words();
  ASSERT_GT(allocations, 0);

  for (int granted = 0; granted < allocations; ++granted) {
    const int start = host.requests();
    host.fail_allocation(granted);
    EXPECT_EQ(compile(assemble(PIXEL_PROGRAM)), CompileStatus::OUT_OF_MEMORY) << granted;
    EXPECT_EQ(host.requests() - start, granted + 1) << "running out of memory is no reason to try again";
    EXPECT_EQ(host.live_blocks(), resident_blocks);
  }
  // The same handle must still give the same words after all those failures, so none of them left
  // anything behind that changes a later compile.
  EXPECT_EQ(compile(assemble(PIXEL_PROGRAM)), CompileStatus::OK);
  EXPECT_EQ(program_words(), expected);
  EXPECT_EQ(host.live_blocks(), resident_blocks);
}

TEST_F(InterfaceTest, AProgramIsBoundedByItsBufferOrWithoutOneByItsEndToken) {
  create(host.record());
  ASSERT_EQ(compile(assemble(PIXEL_PROGRAM)), CompileStatus::OK);
  const std::vector<uint32_t> expected = program_words();
  const auto status_with_capacity = [&](uint32_t capacity) {
    set_program(assemble(PIXEL_PROGRAM));
    request.token_capacity = capacity;
    return compiler_compile(handle, request, result);
  };
  // A capacity of 0 means that no size is given, not that the program is empty: the tokens are
  // read up to their end token and give the same words as before.
  EXPECT_EQ(status_with_capacity(0), CompileStatus::OK);
  EXPECT_EQ(program_words(), expected);
  const uint32_t size = assemble(PIXEL_PROGRAM).size();
  // One word stops before the version token, two stop right after it, and one less than the full
  // size cuts off just the last word.
  for (const uint32_t too_small : {1u, 2u, size - 1}) {
    EXPECT_NE(status_with_capacity(too_small), CompileStatus::OK) << too_small;
  }
  // With neither a pointer nor a size there is nothing to read, and the compile must report that
  // instead of looking for an end token.
  request.tokens = nullptr;
  request.token_capacity = 0;
  EXPECT_NE(compiler_compile(handle, request, result), CompileStatus::OK);
}

// Resource numbers come straight from the tokens, and the set is followed by pointers.
TEST(RequestTest, TheLiteralResourceSetNeitherAnswersNorTakesNumbersBeyondItsOwn) {
  CompileRequest request{};
  const uint32_t tokens[] = {0};
  request.tokens = tokens;
  // The set holds 0 to 127, so 128 is the first number past its end. A bit written out of bounds
  // would show in one of the fields checked below, which start as null and as a known address.
  for (int resource : {-1, 128, 131, 159, 255, 1000}) request.literal_registers.set(resource);
  EXPECT_EQ(request.link_info, nullptr);
  EXPECT_EQ(request.tokens, tokens);
  EXPECT_TRUE(request.literal_registers.empty());

  request.literal_registers.set(127);
  // Asking beyond the range answers false even when the last valid bit, 127, is set.
  for (int resource : {-1, 0, 127, 128, 255}) EXPECT_EQ(request.literal_registers.test(resource), resource == 127);
}

TEST(ResultCodeTest, HostsSeeTheNumbersThatTheyRelyOn) {
  // The position is the internal code and the value is the number that the host gets: internal 3
  // gives 20, and 13 gives 4. Internal 4, 10 and 22 to 24 all become 5. An internal code inserted
  // in the middle would shift all that follow it and fail here.
  constexpr uint32_t PUBLIC_CODES[] = {0, 1,  2,  20, 5,  6,  7,  8,  9,  10, 5, 11, 12,
                                       4, 13, 14, 15, 16, 17, 18, 19, 21, 5,  5, 5};
  int internal = 0;
  for (uint32_t expected : PUBLIC_CODES) {
    EXPECT_EQ(number_of(map_result_code(compiler::ErrorCode{internal})), expected) << internal;
    ++internal;
  }
}

}  // namespace
}  // namespace tessu::test
