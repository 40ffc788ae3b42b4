/*
 * Turns one fetch instruction into fetch words. The source gives the register to read, the
 * receiver gives the destination, and both are checked against what a word can hold before it is
 * packed. A vertex fetch also leaves a patch entry for the host and, except for the point size, an
 * input declaration. A texture fetch may take up to three words and is then recorded as a resource
 * use.
 */
#include "compiler/backend/velkor/emitter/fetch_encoder.h"

#include "compiler/backend/emit/resource_use.h"
#include "compiler/backend/velkor/emitter/operands.h"
#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/backend/velkor/microcode/fetch_word.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler::velkor {
namespace {

// An operation that reads source i and writes nothing.
FetchOperation reading(Opcode opcode, const IrInstruction& fetch, int i) {
  const AluSource source = encode_operand(fetch, i);
  // The operation carries a plain register number and swizzle, with no room for a constant or a
  // sign modifier.
  if (!source.is_temporary() || source.negate || source.absolute) fetch.unit().abort(ErrorCode::UNSUPPORTED);
  return {opcode, source.number, source.swizzle, source.indexing == Indexing::BY_LOOP};
}

FetchOperation operation_of(Opcode opcode, const IrInstruction& fetch) {
  FetchOperation operation = reading(opcode, fetch, 1);
  const IrInstruction& receiver = receiver_of(fetch);
  // The operation still writes nothing here, and stays so when the receiver is dead or its
  // destination is in the LOD or GRAD file.
  if (!receiver.is_live() || is_one_of(receiver.dest.file, RegisterFile::LOD, RegisterFile::GRAD)) return operation;

  const AluDestination dest = encode_destination(receiver);
  // Of the destination's extras, only indexing by the loop counter can be expressed.
  if (dest.is_export || dest.saturate || dest.indexing == Indexing::BY_ADDRESS) {
    fetch.unit().abort(ErrorCode::UNSUPPORTED);
  }
  operation.dest = dest.number;
  operation.relative_dest = dest.indexing == Indexing::BY_LOOP;
  operation.mask = dest.mask;
  return operation;
}

void list_patch(ShaderUnit& unit, const FetchAttributes& fetch, int word_index) {
  if (!unit.is_vertex()) unit.abort(ErrorCode::UNSUPPORTED);
  VertexProgramInfo& info = unit.compiler().result().vertex;
  // Inputs must lie from POINT_SIZE_INPUT up to, but not including, MAX_VERTEX_INPUTS. A full
  // table aborts, since an unlisted fetch could not be patched.
  if (info.vertex_fetch_patch_count == MAX_VERTEX_FETCH_PATCHES || fetch.input_number < POINT_SIZE_INPUT ||
      fetch.input_number >= MAX_VERTEX_INPUTS) {
    unit.abort(ErrorCode::INTERFACE_LIMIT);
  }
  // The host finds the word by its place in bytes: a fetch at word 5 is listed at 5 *
  // AluFetchWord::BYTES.
  const auto byte_offset = static_cast<uint32_t>(word_index * AluFetchWord::BYTES);
  info.vertex_fetch_patches[info.vertex_fetch_patch_count++] = {
      fetch.input_number, byte_offset, fetch.offset, {X, Y, Z, W}};
}

}  // namespace

// With a link, another instruction's destination takes the fetched value; otherwise the fetch is
// its own receiver. BlockEncoder resolves partial writes on the same instruction.
const IrInstruction& receiver_of(const IrInstruction& fetch) {
  return fetch.fetch().link ? *fetch.fetch().link : fetch;
}

void encode_vertex_fetch(MicrocodeBuffer& code, const IrInstruction& fetch, PredicateMode predicate,
                         GpuTarget& target) {
  const FetchOperation operation = operation_of(fetch.opcode(), fetch);
  const int input = fetch.fetch().input_number;
  // Must come before append_fetch, while the count is still the index of the word about to be
  // added.
  list_patch(fetch.unit(), fetch.fetch(), code.work_count());
  if (input != POINT_SIZE_INPUT) {
    target.append_input_declaration({LinkageUsage::GENERIC, input, input, operation.mask.lanes(), operation.dest});
  }
  code.append_fetch(encode_vertex_fetch_word(operation, fetch.fetch(), target.element_description(input), predicate));
}

void encode_texture_fetch(MicrocodeBuffer& code, const IrInstruction& fetch, PredicateMode predicate) {
  const auto append = [&](const FetchOperation& operation) {
    code.append_fetch(encode_texture_fetch_word(operation, fetch.fetch(), predicate));
  };

  // A word has one source, so a level or gradients go ahead in words of their own.
  const bool has_level = fetch.is(Opcode::SAMPLE_BIASED, Opcode::SAMPLE_LEVEL);
  if (has_level) {
    FetchOperation level = reading(Opcode::SET_LEVEL, fetch, 1);
    // The level sits in the fourth component, so that lane is repeated over all four: a swizzle of
    // xyzy becomes yyyy.
    level.swizzle = Swizzle::replicate(level.swizzle[W]);
    append(level);
  } else if (fetch.is(Opcode::SAMPLE_GRADIENTS)) {
    // These words only prepare the sample and have no destination, so they must precede it.
    append(reading(Opcode::SET_GRADIENT_X, fetch, 2));
    append(reading(Opcode::SET_GRADIENT_Y, fetch, 3));
  }
  // Once the level has gone ahead, biased and explicit-level samples both continue as a plain
  // SAMPLE. A gradient sample keeps its own opcode.
  append(operation_of(has_level ? Opcode::SAMPLE : fetch.opcode(), fetch));
  record_resource_use(fetch);
}

}  // namespace tessu::compiler::velkor
