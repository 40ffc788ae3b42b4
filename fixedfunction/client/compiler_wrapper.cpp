/*
 * Runs the compiler for one program at a time. A compile clears the result, works out which
 * constant registers the compiler may use for literals, lends it tables for the length of the
 * call, and on success has the result read out into the program. create_compiler_client must have
 * succeeded beforehand, because the compiler is called with the handle it stores. Pixel programs
 * are compiled unlinked, and vertex programs are then linked against the inputs of a pixel
 * program.
 */
#include "fixedfunction/client/compiler_wrapper.h"

#include <algorithm>

#include "fixedfunction/client/host_callbacks.h"
#include "fixedfunction/common/tile_constants.h"
#include "platform/include/system.h"

namespace tessu::fft {
namespace {

// The compiler records constants in tables of its caller's. The driver reads none of them, and lends it no booleans.
class LentTables {
 public:
  // One zeroed block holds all four tables, and the result points into it. If the allocation fails
  // the result is left as it was, and the caller has to ask exist() before it compiles.
  explicit LentTables(CompileResult& result) : result_(result), block_(static_cast<Block*>(sys_alloc(sizeof(Block)))) {
    if (block_ == nullptr) return;
    mu_memset(block_, 0, sizeof(Block));
    result.constant_entries = {
        {FLOAT_CAPACITY, INTEGER_CAPACITY}, {}, {block_->float_entries, block_->integer_entries}};
    result.constant_vectors = {
        {FLOAT_CAPACITY, INTEGER_CAPACITY}, {}, {block_->float_vectors, block_->integer_vectors}};
  }
  // A copy would free the same block a second time.
  LentTables(const LentTables&) = delete;
  LentTables& operator=(const LentTables&) = delete;
  // The result outlives the tables, so its pointers into the block are cleared before the block
  // goes. read_pixel_result and read_vertex_result run after this and must not count on the
  // tables.
  ~LentTables() {
    result_.constant_entries = {};
    result_.constant_vectors = {};
    sys_free(block_);
  }

  bool exist() const { return block_ != nullptr; }

 private:
  static constexpr uint32_t FLOAT_CAPACITY = 256;
  static constexpr uint32_t INTEGER_CAPACITY = 32;

  struct Block {
    ResultConstantEntry float_entries[FLOAT_CAPACITY];
    ResultConstantEntry integer_entries[INTEGER_CAPACITY];
    ResultConstantVector float_vectors[FLOAT_CAPACITY];
    ResultConstantVector integer_vectors[INTEGER_CAPACITY];
  };

  CompileResult& result_;
  Block* block_;
};

void clear_result(CompileResult& result, ShaderKind kind) {
  // The kind is set after the clear, which would otherwise wipe it.
  mu_memset(&result, 0, sizeof result);
  result.shader_kind = kind;
}

// Reading a result out takes memory of the driver's own.
CompileStatus read_out(bool had_memory) { return had_memory ? CompileStatus::OK : CompileStatus::OUT_OF_MEMORY; }

// An input is known by the number of its register alone.
void preset_inputs(VertexProgramInfo& vertex) {
  constexpr int8_t UNSET = -1;
  for (int8_t input = 0; input < MAX_VERTEX_INPUTS; ++input) vertex.inputs[input] = {{}, input, UNSET, UNSET, {}};
}

}  // namespace

CompilerWrapper::~CompilerWrapper() { compiler_destroy(handle_); }

Result CompilerWrapper::create_compiler_client() {
  static constexpr uint32_t CHECK[] = {0, 123};
  const CompilerHostRecord host = client_host_record(this);
  handle_ = compiler_create(&host, CHECK, COMPILER_INTERFACE_VERSION);
  // A compiler that cannot be created shows only as a null handle, which becomes E_FAIL here.
  return handle_ != nullptr ? Result::OK : Result::E_FAIL;
}

CompileStatus CompilerWrapper::compile_pixel_program(CompiledPixelProgram& program, uint32_t supported_constants) {
  clear_result(program.result, ShaderKind::PIXEL);
  // The token stream must be complete by now: its constant_count is where the free registers
  // begin.
  const auto free_constants = free_constant_registers(ShaderKind::PIXEL, program.constant_count, supported_constants);
  const CompileStatus status = compile(program, {LinkMode::UNLINKED}, free_constants);
  // The result is read out only after a successful compile. A failure in the compiler is passed on
  // as it is, while a failed allocation in the read-out becomes OUT_OF_MEMORY.
  return status == CompileStatus::OK ? read_out(read_pixel_result(program)) : status;
}

CompileStatus CompilerWrapper::compile_vertex_program(CompiledVertexProgram& program, uint32_t supported_constants,
                                                      const PixelInputs& pixel_inputs) {
  CompileLinkInfo link_info{LinkMode::LINKED};
  std::copy_n(pixel_inputs.records, pixel_inputs.count, link_info.pixel_inputs);
  link_info.pixel_input_count = pixel_inputs.count;

  clear_result(program.result, ShaderKind::VERTEX);
  // This has to follow clear_result, which would set the presets back to zero.
  preset_inputs(program.result.vertex);
  const auto free_constants = free_constant_registers(ShaderKind::VERTEX, program.constant_count, supported_constants);
  const CompileStatus status = compile(program, link_info, free_constants);
  return status == CompileStatus::OK ? read_out(read_vertex_result(program)) : status;
}

CompileStatus CompilerWrapper::compile(CompiledProgram& program, const CompileLinkInfo& link_info,
                                       const ConstantRegisterSet& free_constants) {
  // The source is listed before the compile, so that a program that fails to compile still leaves
  // its listing.
  if (dumps_) dump_source_program(*dumps_, program.tokens);

  CompileRequest request{};
  // The request only points at the link information, which lives in the caller's frame until the
  // compile is over.
  request.link_info = &link_info;
  request.tokens = program.tokens.begin();
  request.token_capacity = program.tokens.capacity();
  request.free_float_constants = free_constants;

  // The tables live until this function returns, so they are still in place when the hardware
  // listing is printed.
  const LentTables tables(program.result);
  if (!tables.exist()) return CompileStatus::OUT_OF_MEMORY;
  const CompileStatus status = compiler_compile(handle_, request, program.result);
  if (status == CompileStatus::OK && dumps_) dump_hardware_program(*dumps_, handle_, program.result);
  return status;
}

ConstantRegisterSet free_constant_registers(ShaderKind kind, uint32_t used, uint32_t supported) {
  ConstantRegisterSet registers;
  // Both ends of a range are included, hence the -1. A vertex program that uses 10 registers of
  // 256 gets 10 to 255 here, if the set is that large, and the next line takes back 253 to 255,
  // which leaves 10 to 252. The order matters: the other way round, the tile constants would be
  // handed out again.
  registers.set_range(used, std::min<uint32_t>(supported, ConstantRegisterSet::SIZE) - 1);
  if (kind == ShaderKind::VERTEX) registers.set_range(TILE_OFFSET.number(), TILE_PACKING.number(), false);
  return registers;
}

}  // namespace tessu::fft
