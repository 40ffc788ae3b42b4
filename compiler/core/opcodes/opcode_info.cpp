/*
 * Fills the table of what is known about opcodes, and maps some opcodes to related forms.
 * OpcodeTable::build copies the fixed rows made from opcodes.def, lets apply rewrite those whose
 * form the target chooses, and then adds the target's capabilities, which can change how lanes are
 * read. The mapping functions use neither the table nor the target: they search a short list of
 * pairs and fall back to a fixed answer or to the opcode itself.
 */
#include "compiler/core/opcodes/opcode_info.h"

#include <initializer_list>

namespace tessu::compiler {
namespace {

// Derives from OpcodeInfo only so that the rows can name its traits plainly.
struct Rows : OpcodeInfo {
  // The final {} leaves the capability empty until build fills it. COUNT is one more than the last
  // entry of opcodes.def, so that entry must have the highest number, or row would index past the
  // end of rows_.
  static constexpr OpcodeInfo ALL[] = {
#define OPCODE(name, number, category, read_class, destinations, initial_sources, sources, compare, traits) \
  {Opcode::name,                                                                                            \
   OpcodeCategory::category,                                                                                \
   ChannelReadClass::read_class,                                                                            \
   (destinations) != 0,                                                                                     \
   initial_sources,                                                                                         \
   sources,                                                                                                 \
   CompareKind::compare,                                                                                    \
   traits,                                                                                                  \
   {}},
#include "compiler/core/opcodes/opcodes.def"
  };
};

// The read class stays as it was; a caller that needs another must set it too, as apply does for
// derivatives.
void set_form(OpcodeInfo& info, OpcodeCategory category, int8_t sources) {
  info.category = category;
  info.initial_sources = info.source_count = sources;
}

struct OpcodePair {
  Opcode from;
  Opcode to;
};

template <size_t N>
Opcode look_up(const OpcodePair (&pairs)[N], Opcode opcode, Opcode otherwise) {
  for (const OpcodePair& pair : pairs) {
    if (pair.from == opcode) return pair.to;
  }
  return otherwise;
}

}  // namespace

void OpcodeTable::build(Span<const OpcodeCapabilityEntry> capabilities, const OpcodeForms& forms) {
  // Placing each row by its number allows gaps in the numbering. Copying it whole also drops what
  // an earlier build changed there.
  for (const OpcodeInfo& info : Rows::ALL) row(info.opcode) = info;
  apply(forms);
  for (int number = 0; number < min<int>(capabilities.size(), number_of(Opcode::COUNT)); ++number) {
    OpcodeInfo& info = rows_[number];
    info.capability = capabilities[number];
    // Reads the capability stored just above, and must run after apply, so that derivatives made
    // PER_CHANNEL there can still become SCALAR here.
    if (info.read_class == ChannelReadClass::PER_CHANNEL && info.runs_on_scalar_unit()) {
      info.read_class = ChannelReadClass::SCALAR;
    }
  }
}

void OpcodeTable::apply(const OpcodeForms& forms) {
  if (forms.lighting_takes_one_source) set_form(row(Opcode::LIGHTING), OpcodeCategory::UNARY, 1);

  // The pop gets one source whatever its row says, and two only if the loop below changes it
  // again.
  set_form(row(Opcode::PREDICATE_POP), OpcodeCategory::UNARY, 1);
  if (forms.two_source_predicates) {
    for (Opcode opcode : {Opcode::PREDICATE_SET_EQUAL, Opcode::PREDICATE_SET_NOT_EQUAL, Opcode::PREDICATE_SET_GREATER,
                          Opcode::PREDICATE_SET_GREATER_EQUAL, Opcode::PREDICATE_POP}) {
      set_form(row(opcode), OpcodeCategory::BINARY, 2);
    }
  }

  if (forms.two_source_derivatives) {
    for (Opcode opcode :
         {Opcode::DERIVATIVE_X, Opcode::SCALAR_DERIVATIVE_X, Opcode::DERIVATIVE_Y, Opcode::SCALAR_DERIVATIVE_Y}) {
      set_form(row(opcode), OpcodeCategory::BINARY, 2);
      row(opcode).read_class = ChannelReadClass::PER_CHANNEL;
    }
  }

  if (forms.alternative_indexed_read) row(Opcode::INDEXED_READ).category = OpcodeCategory::INDEXED_READ_ALT;
  // Comes after the alternative read, so registers win when both forms are asked for.
  if (forms.arrays_in_registers) {
    row(Opcode::INDEXED_READ).category = OpcodeCategory::ARRAY_READ;
    row(Opcode::INDEXED_WRITE).category = OpcodeCategory::ARRAY_WRITE;
  }
}

Opcode related_fetch_opcode(Opcode opcode) {
  constexpr OpcodePair LEVEL_ZERO_FORMS[] = {
      {Opcode::SHIFTED_FETCH_LEVEL, Opcode::SHIFTED_FETCH_LEVEL_ZERO},
      {Opcode::FETCH1_LEVEL, Opcode::FETCH1_LEVEL_ZERO},
      {Opcode::SHIFTED_FETCH1_LEVEL, Opcode::SHIFTED_FETCH1_LEVEL_ZERO},
      {Opcode::FETCH2_LEVEL, Opcode::FETCH2_LEVEL_ZERO},
  };
  // The fallback serves FETCH_LEVEL but answers for unrelated opcodes too, so the caller must know
  // that it holds a fetch with an explicit level.
  return look_up(LEVEL_ZERO_FORMS, opcode, Opcode::FETCH_LEVEL_ZERO);
}

Opcode explicit_level_fetch_opcode(Opcode opcode) {
  constexpr OpcodePair LEVEL_FORMS[] = {
      {Opcode::SHIFTED_FETCH_GRADIENTS, Opcode::SHIFTED_FETCH_LEVEL},
      {Opcode::FETCH1_GRADIENTS, Opcode::FETCH1_LEVEL},
      {Opcode::SHIFTED_FETCH1_GRADIENTS, Opcode::SHIFTED_FETCH1_LEVEL},
  };
  // The result can go on to related_fetch_opcode: FETCH1_GRADIENTS becomes FETCH1_LEVEL, then
  // FETCH1_LEVEL_ZERO.
  return look_up(LEVEL_FORMS, opcode, Opcode::FETCH_LEVEL);
}

Opcode lds_result_free_opcode(Opcode opcode) {
  constexpr OpcodePair RESULT_FREE_FORMS[] = {
      {Opcode::OP_385, Opcode::OP_374}, {Opcode::OP_386, Opcode::OP_375},    {Opcode::OP_387, Opcode::OP_376},
      {Opcode::OP_388, Opcode::OP_377}, {Opcode::OP_389, Opcode::OP_378},    {Opcode::OP_390, Opcode::OP_379},
      {Opcode::OP_391, Opcode::OP_380}, {Opcode::OP_392, Opcode::OP_381},    {Opcode::OP_393, Opcode::OP_382},
      {Opcode::OP_394, Opcode::OP_383}, {Opcode::OP_395, Opcode::LDS_WRITE}, {Opcode::OP_396, Opcode::OP_384},
  };
  // No opcode on the right is also listed on the left, so a second call changes nothing.
  return look_up(RESULT_FREE_FORMS, opcode, opcode);
}

}  // namespace tessu::compiler
