/*
 * Works out a mip level from two gradients and builds a fetch that takes this level explicitly.
 * lower_gradient_fetch reads the size of the resource, measures both gradients in texels, and
 * turns the longer one into the level. The level travels in a copy of the coordinate, which the
 * new fetch reads along with the old one's attributes.
 */
#include "compiler/frontend/expansions/gradient_fetch.h"

#include "compiler/core/registers/code_builder.h"

namespace tessu::compiler {
namespace {

constexpr int COORDINATE = 1;
constexpr int GRADIENT_X = 2;
constexpr int GRADIENT_Y = 3;

// The slices of an array do not count, since no gradient runs along them. A cube map counts 2,
// because its gradients must already lie on a face. Any dimension not named here counts 1.
int gradient_dimensions(TextureDimension dimension) {
  using D = TextureDimension;
  if (dimension == D::TEXTURE_3D) return 3;
  return is_one_of(dimension, D::TEXTURE_2D, D::CUBEMAP, D::MULTISAMPLED_2D, D::ARRAY_2D, D::CUBEMAP_ARRAY) ? 2 : 1;
}

// The source by its register alone, and with every lane selecting something.
IrOperand source_of(const IrInstruction& fetch, int i) {
  IrOperand source = fetch.source(i);
  source.producer = nullptr;
  return source.with_swizzle(source.swizzle.filled_with_first());
}

IrOperand size_in_texels(CodeBuilder& code, int resource, int dimensions) {
  const IrOperand integers = code.temporary();
  code.emit(Opcode::RESOURCE_SIZE, into(integers), {0}).edit_fetch().resource_index = resource;
  // Lanes past the dimensions keep this 0, so the slice count of an array does not turn into a
  // scale.
  const IrOperand size = code.copy(0);
  for (int lane = 0; lane < dimensions; ++lane)
    code.emit(Opcode::INT_TO_FLOAT, into(size, lane), {splat(integers, lane)});
  return size;
}

// The root is left out, and halving the logarithm later makes up for it. A gradient of 1/64 across
// 256 texels is 4 texels; squared that is 16, and log2(16) / 2 gives level 2.
IrOperand squared_length(CodeBuilder& code, const IrOperand& gradient, const IrOperand& size, int dimensions) {
  const IrOperand texels = code.compute(Opcode::MUL_IEEE, {gradient, size});
  const IrOperand squares = code.compute(Opcode::MUL_IEEE, {texels, texels});
  IrOperand total = splat(squares, X);
  for (int lane = Y; lane < dimensions; ++lane) total = code.scalar(Opcode::ADD, {total, splat(squares, lane)});
  return total;
}

}  // namespace

IrInstruction& lower_gradient_fetch(IrInstruction& fetch) {
  CodeBuilder code = CodeBuilder::after(fetch);
  const int resource = fetch.fetch().resource_index;
  const int dimensions = gradient_dimensions(fetch.unit().samplers.get(resource).dimension);
  const IrOperand size = size_in_texels(code, resource, dimensions);
  const IrOperand longest =
      code.scalar(Opcode::MAX, {squared_length(code, source_of(fetch, GRADIENT_X), size, dimensions),
                                squared_length(code, source_of(fetch, GRADIENT_Y), size, dimensions)});

  // The level takes lane w, and what a shifted coordinate has there moves down to z.
  const bool shifted = fetch.info().has(OpcodeInfo::SHIFTED_COORDINATE);
  // This must be a copy: lane w is overwritten next, and other code may still read the old
  // coordinate register.
  const IrOperand coordinate = code.copy(source_of(fetch, COORDINATE).swizzled(shifted ? Swizzle("xyww") : Swizzle()));
  code.emit(Opcode::LOG2, into(coordinate, W), {longest}).output_scale = -1;

  IrInstruction& lowered = code.make(explicit_level_fetch_opcode(fetch.opcode()), fetch.dest, {coordinate});
  // The extra source stands last in the old fetch. With the gradients at 2 and 3 gone, it follows
  // the coordinate directly.
  if (lowered.info().has(OpcodeInfo::ONE_EXTRA_SOURCE)) lowered.set_source(2, source_of(fetch, fetch.source_count()));
  lowered.edit_fetch() = fetch.fetch();
  lowered.saturate = fetch.saturate;
  return code.place(lowered);
}

}  // namespace tessu::compiler
