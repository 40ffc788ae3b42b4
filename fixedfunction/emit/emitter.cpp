/*
 * Turns each call into a run of tokens: the instruction, then its destination if it has one, then
 * its sources in order. All of them pass through push, which is where running out of token memory
 * is noticed, while running out of registers is noticed in variable and reserve_temporary. Both
 * kinds of failure end up in result_, and from then on push drops what it is given.
 */
#include "fixedfunction/emit/emitter.h"

namespace tessu::fft {
namespace {

using il::Opcode;

// A write to a colour always spells out its lanes.
bool is_colour(RegisterType type) {
  // make_dest_token asks this to force a modifier token even when the modifier is the default one.
  return type == RegisterType::DIFFUSE || type == RegisterType::SPECULAR || type == RegisterType::PIXEL_COLOUR;
}

}  // namespace

Emitter::Emitter(TokenVector& tokens, il::ShaderType type, int temporary_count)
    : tokens_(tokens), temporaries_(temporary_count) {
  push(il::LANGUAGE_TOKEN);
  push(il::VersionToken{type}.encode());
}

FftResult Emitter::finish() {
  // The end token may itself fail to fit, so the result is read only after it has been pushed.
  statement(Opcode::END);
  return reported(result_);
}

void Emitter::fail(FftResult error) {
  // Later errors are mostly consequences of the first, so they are neither kept nor logged here.
  if (result_ == FftResult::SUCCESS) result_ = reported(error);
}

FftTempRegister Emitter::variable(TempKind kind) {
  if (const auto temp = temporaries_.alloc_temp(kind)) return *temp;
  fail(FftResult::OUT_OF_TEMP_SPACE);
  // The caller still gets a usable register and can carry on. That it may clash with a live one
  // does no harm, since the failure just recorded stops all further tokens.
  return temporary(0);
}

void Emitter::reserve_temporary(int number) {
  if (!temporaries_.reserve_temp(number)) fail(FftResult::OUT_OF_MEMORY);
}

void Emitter::declare_vertex_input(const Source& input, int element) {
  statement(Opcode::DECLARE_VERTEX_INPUT, {input}, il::VertexInputControl::Input::encode(element));
}

void Emitter::declare_pixel_input(const Source& input, uint32_t modes) {
  using Control = il::PixelInputControl;
  statement(Opcode::DECLARE_PIXEL_INPUT, {input},
            Control::Lanes::encode(il::IMPORT_ALL) | Control::Interpolated::encode(true) | modes);
}

void Emitter::declare_sampler(int sampler) {
  using Control = il::SamplerDeclarationControl;
  statement(Opcode::DECLARE_SAMPLER, {},
            Control::Sampler::encode(sampler) | Control::Dimension::encode(il::TextureDimension::TWO_D) |
                Control::Coordinates::encode(il::CoordinateMode::NORMALISED));
}

void Emitter::transform(Out d, In vector, In matrix) {
  for (const Selector lane : LANES) {
    // Row n of the matrix yields lane n, so a destination narrowed to xyz reads rows 0 to 2 only.
    // The lanes are written one after another: d must not share a register with the vector or the
    // matrix, or later lanes would read results of earlier ones.
    if (d.writes(lane)) dot4(d.lane(lane), vector, matrix.row(number_of(lane)));
  }
}

void Emitter::normalise(Out d, In a) {
  operation(Opcode::NORMALISE, d, {a}, il::NormaliseControl::WhenZero::encode(il::AtZero::SECOND_FORM));
}

void Emitter::stream_write(int slot, const Register& value) {
  constexpr Source VERTEX_NUMBER(RegisterType::INDEX, il::STREAM_INDEX_REGISTER);
  statement(Opcode::STREAM_WRITE, {VERTEX_NUMBER, value}, il::StreamWriteControl::Slot::encode(slot));
}

void Emitter::open_branch(const Comparison& condition) {
  // Opens a block that the caller has to close with END_IF, as both forms of when do.
  statement(Opcode::IF_COMPARE, {condition.left, condition.right},
            il::BranchControl::Compare::encode(condition.relation));
}

void Emitter::operation(Opcode opcode, Out destination, Sources sources, uint32_t control) {
  push(il::InstructionToken{opcode, control}.encode());
  make_dest_token(destination);
  for (const Source& source : sources) make_source_token(source);
}

void Emitter::statement(Opcode opcode, Sources sources, uint32_t control) {
  push(il::InstructionToken{opcode, control}.encode());
  for (const Source& source : sources) make_source_token(source);
}

void Emitter::make_dest_token(Out destination) {
  const il::Token modifier = destination.writing().encode();
  // The flag in the operand token announces the modifier token behind it, so the two must be
  // decided by the same test or the reader would lose its place in the stream.
  const bool has_modifier = is_colour(destination.type()) || modifier != il::DestinationModifier{}.encode();
  push(il::OperandToken{destination.type(), destination.number(), has_modifier}.encode());
  if (has_modifier) push(modifier);
}

void Emitter::make_source_token(In source) {
  const il::Token modifier = source.reading().encode();
  const bool has_modifier = modifier != il::SourceModifier{}.encode();
  push(il::OperandToken{source.type(), source.number(), has_modifier}.encode());
  if (has_modifier) push(modifier);
}

void Emitter::push(il::Token token) {
  if (result_ == FftResult::SUCCESS && !tokens_.push_token(token)) fail(FftResult::OUT_OF_MEMORY);
}

}  // namespace tessu::fft
