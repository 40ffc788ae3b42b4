/*
 * Makes test programs out of seeds and boils programs and compile results down to numbers. All
 * that varies in a specimen is drawn from its seed, so a number can be traced back to its program.
 * DigestingCompiler keeps one compiler handle for its whole life, so anything that one compile
 * leaves behind can show in the digest of the next.
 */
#include "tests/compiler/determinism/digests/digests.h"

#include "tests/compiler/determinism/digests/digest.h"
#include "tests/models/compiler/compile_records.h"
#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/generated/generated_programs.h"
#include "tests/models/tokens/random_program.h"

namespace tessu::test {

Specimen specimen(uint64_t seed) {
  Random random(seed);
  const bool is_vertex = seed % 2 == 0;
  // The first two of six seeds are fixed-function, one for each shader type: 6 gives a vertex
  // program and 7 a pixel one, while 8 to 11 give random ones.
  if (seed % 6 < 2) {
    const GeneratedPrograms programs(random_state(random));
    return {is_vertex ? programs.vertex.tokens : programs.pixel.tokens};
  }

  Specimen made{random_program(seed, {is_vertex ? il::ShaderType::VERTEX : il::ShaderType::PIXEL, ALL_FEATURES})};
  if (random.chance(50)) made.flags.set(static_cast<HostFlag>(random.below(HOST_FLAG_COUNT)));
  if (random.chance(15)) made.tokens.resize(made.tokens.size() / 2);
  return made;
}

uint64_t digest_of(const Tokens& tokens) {
  Digest digest;
  digest.add_all(tokens.data(), tokens.size());
  return digest.value();
}

DigestingCompiler::DigestingCompiler() {
  const CompilerHostRecord record = host_.record();
  handle_ = compiler_create(&record, &record, COMPILER_INTERFACE_VERSION);
}

uint64_t DigestingCompiler::compile(const Specimen& specimen) {
  CompileRecords records;
  records.set_program(specimen.tokens);
  records.request.host_flags = specimen.flags;
  const CompileStatus status = compiler_compile(handle_, records.request, records.result);
  // After a failure only the status counts, and the result is not read.
  if (status != CompileStatus::OK) return number_of(status);

  const CompileResult& result = records.result;
  Digest digest;
  digest.add(result.linkage_count, result.statistics, result.constants_used, result.resources_used,
             result.power_constant_count, result.resource_flow, result.program_size, result.program_words,
             result.vertex);
  digest.add_tables(result.constant_entries);
  digest.add_tables(result.constant_vectors);
  return digest.value();
}

}  // namespace tessu::test
