/*
 * Finds or creates the definitions that hold literal values, so that equal values share registers.
 * A request for an operand first tries the target's encoded constants, then an existing definition
 * with all the values, then free channels of a recent one, and only then a new definition. Before
 * the unit is linked, operands name registers; afterwards they name definitions directly. The pool
 * is created on first use and lives in the unit's arena. Later searches for float values go
 * through a separate list of candidates that callers register.
 */
#include "compiler/core/registers/literal_pool.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {

class LiteralPool {
 public:
  explicit LiteralPool(Arena& arena) : by_value(arena), candidates(arena), encoded(arena) {}

  HashSet<IrInstruction> by_value;  // each definition under each of its values
  // Definitions offered through add_literal_candidate, which take_candidate searches in the order
  // of their arrival.
  PtrVector<IrInstruction> candidates;
  // Definitions in file ENC. They are not entered in by_value, so an ordinary request does not
  // find them.
  PtrVector<IrInstruction> encoded;
  int last_number = 0;
};

namespace {

LiteralPool& pool_of(ShaderUnit& unit) {
  if (!unit.literal_pool) unit.literal_pool = &unit.arena().make<LiteralPool>(unit.arena());
  return *unit.literal_pool;
}

bool literal_key_less(LiteralKey a, LiteralKey b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  // Floats are compared by value because their bits would put negative numbers above positive
  // ones: -1.0 is 0xBF800000 and 1.0 is 0x3F800000.
  return a.kind == LiteralKind::FLOAT ? a.as_float() < b.as_float() : a.bits < b.bits;
}

// The distinct keys of a request, largest first.
struct Request {
  Request(const LiteralKeys& all, Lanes lanes) {
    for (int lane : lanes) {
      // Repeated keys take one place. The floats 1, 0, 1, 0 become 1, 0 with a count of 2.
      if (any_of(keys(), [&](LiteralKey key) { return key == all[lane]; })) continue;
      int position = count++;
      for (; position > 0 && literal_key_less(sorted[position - 1], all[lane]); --position)
        sorted[position] = sorted[position - 1];
      sorted[position] = all[lane];
    }
  }

  Span<const LiteralKey> keys() const { return {sorted.data(), count}; }
  // The sort puts the smallest kind at the end, so looking at the last key is enough. The request
  // must not be empty.
  bool has_reference() const { return sorted[count - 1].kind == LiteralKind::REFERENCE; }

  LiteralKeys sorted{};
  int count = 0;
};

// Equal bits are one value, whatever their kinds; a reference is no value at all. -1 when the key is not there.
int channel_holding(const IrInstruction& definition, LiteralKey key) {
  const LiteralChannels& literal = definition.literal();
  for (int channel : ALL_LANES) {
    if (key.kind == LiteralKind::REFERENCE ? literal.keys[channel] == key
                                           : literal.defined.has(channel) && literal.keys[channel].bits == key.bits) {
      return channel;
    }
  }
  return -1;
}

IrInstruction* find_definition(ShaderUnit& unit, const Request& request) {
  if (request.has_reference()) return nullptr;
  // Each value of a definition is an entry in the table, so a lookup by one key finds every
  // definition that could serve, and the predicate checks the rest.
  return pool_of(unit).by_value.find(request.sorted[0].bits, [&](const IrInstruction& definition) {
    // A definition whose mask no longer covers all its values is passed over, as some of them
    // would not be written.
    return definition.is_live() && definition.written_lanes().covers(definition.literal().defined) &&
           all_of(request.keys(), [&](LiteralKey key) { return channel_holding(definition, key) >= 0; });
  });
}

// The latest literal with room behind its values.
IrInstruction* find_literal_tail(ShaderUnit& unit, const Request& request) {
  // Values are added to an existing definition only before linking, and references are not packed
  // behind other values.
  if (unit.is_linked() || request.has_reference() || !unit.target().has(TargetFlag::PACKS_LITERALS)) return nullptr;
  for (IrInstruction* definition = unit.entry().declaration_point; definition; definition = definition->prev()) {
    if (!is_literal_definition(*definition) || definition->dest.file != RegisterFile::K) continue;
    const Lanes used = definition->literal().defined;
    // The values in use must fill the channels from x without a gap, because new ones go in at the
    // count. With x and y in use, two more fit and three do not; with x and z in use, nothing is
    // added.
    const bool has_room =
        !used.empty() && used.last() + 1 == used.count() && used.count() + request.count <= LANE_COUNT;
    // The search ends at the first definition with room, even when a reference in it rules it out.
    if (has_room) return definition->literal().holds_reference() ? nullptr : definition;
  }
  return nullptr;
}

IrInstruction& new_definition(ShaderUnit& unit, RegisterFile file) {
  if (!unit.is_linked()) return *unit.registers.new_register(file, next_literal_number(unit)).first_definition();

  // Once assign_constant_registers has run, a new definition would wait in vain for a register, so
  // it takes one here. Other definitions get a placeholder number.
  const bool gets_register = file == RegisterFile::K && unit.has(UnitFlag::CONSTANTS_ASSIGNED);
  const int number =
      gets_register ? unit.target().allocate_hardware_register(RegisterFile::K) : next_literal_number(unit);
  IrInstruction& definition = unit.new_instruction(Opcode::LITERAL_DEF, Destination(file, number), {});
  unit.entry().add_declaration(definition);
  return definition;
}

IrInstruction& get_literal_definition(ShaderUnit& unit, const Request& request) {
  if (IrInstruction* found = find_definition(unit, request)) return *found;

  IrInstruction* tail = find_literal_tail(unit, request);
  IrInstruction& definition = tail ? *tail : new_definition(unit, RegisterFile::K);
  // Zero for a new definition; for a shared one, the first channel behind its values. If x is in
  // use, a request for 1 and 0 goes to y and z.
  int channel = definition.literal().defined.count();
  for (LiteralKey key : request.keys()) {
    definition.edit_literal().define(channel++, key);
    pool_of(unit).by_value.insert(key.bits, definition);
  }
  return definition;
}

IrOperand operand_of(IrInstruction& definition, Swizzle swizzle) {
  return definition.unit().is_linked() ? IrOperand(definition, swizzle) : IrOperand(*definition.dest.value, swizzle);
}

bool holds_float(const IrInstruction& definition, int channel, uint32_t bits) {
  if (!is_channel(channel) || !definition.literal().defined.has(channel)) return false;
  const LiteralKey key = definition.literal().keys[channel];
  // Zeros match whatever their signs: the OR of two zeros has no bit set except perhaps the sign.
  return key.kind == LiteralKind::FLOAT && (key.bits == bits || is_signed_zero(key.bits | bits));
}

// The swizzle, redirected where the candidate keeps a lane's value elsewhere; no lanes at all when it lacks one.
Swizzle redirect_to_values(const IrInstruction& candidate, const ChannelValues& values, Swizzle swizzle) {
  for (int lane : swizzle.used_lanes()) {
    // A lane that already reads the right value keeps its channel, so the swizzle changes only
    // where it has to.
    if (holds_float(candidate, swizzle[lane], values[lane])) continue;
    int channel = X;
    while (channel <= W && !holds_float(candidate, channel, values[lane])) ++channel;
    if (channel > W) return SWIZZLE_NONE;
    swizzle.set(lane, channel);
  }
  return swizzle;
}

template <typename Predicate>
IrInstruction* take_candidate(ShaderUnit& unit, Predicate serves) {
  for (IrInstruction* candidate : pool_of(unit).candidates) {
    if (!candidate->is_live() || !serves(*candidate)) continue;
    // The mask may have been narrowed to earlier readers, and the new one may need any of the
    // channels.
    candidate->dest.mask = ALL_LANES;
    return candidate;
  }
  return nullptr;
}

}  // namespace

IrOperand literal_operand(ShaderUnit& unit, const LiteralKeys& keys) { return literal_operand(unit, keys, ALL_LANES); }

IrOperand literal_operand(ShaderUnit& unit, const LiteralKeys& keys, Lanes lanes) {
  Swizzle swizzle = Swizzle::identity_on(lanes);
  // All four keys are tested, even when fewer lanes are asked for. If the target has no encoding,
  // the swizzle is unchanged and the pool is used.
  if (all_of(keys, [](LiteralKey key) { return key.kind == LiteralKind::FLOAT; })) {
    const ChannelValues values = {keys[X].bits, keys[Y].bits, keys[Z].bits, keys[W].bits};
    if (IrInstruction* encoded = get_enc_literal_definition(unit, values, swizzle))
      return operand_of(*encoded, swizzle);
  }

  // Request needs at least one key, so an empty set of lanes is replaced by all four.
  IrInstruction& definition = get_literal_definition(unit, Request(keys, lanes.empty() ? ALL_LANES : lanes));
  // Values are stored sorted and without repeats, so each lane has to look up its channel. In a
  // new definition the floats 1, 0, 1, 0 lie in x and y, and are read as xyxy.
  for (int lane : lanes) swizzle.set(lane, channel_holding(definition, keys[lane]));
  return operand_of(definition, swizzle);
}

IrOperand constant_register_operand(ShaderUnit& unit, RegisterFile file, int index) {
  Register& reg = unit.registers.get_register(file, index);
  if (!unit.is_linked()) return reg;
  for (IrInstruction* definition : reg.definitions) {
    if (definition->is_live()) return *definition;
  }
  IrInstruction* definition = reg.create_entry_definition();
  if (!definition) unit.abort(ErrorCode::UNSUPPORTED);
  return *definition;
}

// Counts down from -1, which keeps placeholders apart from register numbers that start at 0.
int next_literal_number(ShaderUnit& unit) { return --pool_of(unit).last_number; }

void define_preset_literal(ShaderUnit& unit, int number, const std::array<float, LANE_COUNT>& values) {
  const LiteralKeys keys = literal_keys(
      LiteralKind::FLOAT, {bits_of(values[X]), bits_of(values[Y]), bits_of(values[Z]), bits_of(values[W])});
  IrInstruction& definition = get_literal_definition(unit, Request(keys, ALL_LANES));
  // With no free channel, nothing else can be packed into it.
  for (int channel : ~definition.edit_literal().defined) definition.edit_literal().define(channel, keys[channel]);

  // The destination carries a Register only before linking, so presets have to be defined by then.
  Register& reg = *definition.dest.value;
  // The constant register passes skip fixed registers, so the number set below is not replaced.
  reg.fixed = true;
  definition.dest.number = reg.number = reg.hardware_number = number;
  unit.add_root(definition);
}

bool add_literal_candidate(IrInstruction& definition, const ChannelValues& values, int count) {
  // When push_unique answers false, the offer is still accepted if no defined channel among the
  // first count holds other bits.
  return pool_of(definition.unit()).candidates.push_unique(&definition) ||
         all_of(from_to(X, count - 1), [&](int channel) {
           return !definition.literal().defined.has(channel) ||
                  definition.literal().keys[channel].bits == values[channel];
         });
}

IrInstruction* find_float_literal(ShaderUnit& unit, const ChannelValues& values, Swizzle swizzle) {
  return take_candidate(unit, [&](const IrInstruction& candidate) {
    // Strict form: each value must already be in the channel that the swizzle names for its lane,
    // since the caller's swizzle cannot change.
    return all_of(swizzle.used_lanes(), [&](int lane) { return holds_float(candidate, swizzle[lane], values[lane]); });
  });
}

IrInstruction* find_float_literal_swizzled(ShaderUnit& unit, const ChannelValues& values, Swizzle& swizzle) {
  return take_candidate(unit, [&](const IrInstruction& candidate) {
    const Swizzle redirected = redirect_to_values(candidate, values, swizzle);
    if (redirected == SWIZZLE_NONE || !unit.target().accepts_source_swizzle(redirected)) return false;
    // Written only for a candidate that is taken, so a failed search leaves the caller's swizzle
    // as it was.
    swizzle = redirected;
    return true;
  });
}

IrInstruction* get_enc_literal_definition(ShaderUnit& unit, const ChannelValues& values, Swizzle& swizzle) {
  const std::optional<EncodedConstant> encoded = unit.target().encode_float_constant(values, swizzle);
  if (!encoded) return nullptr;
  const uint32_t state = encoded->encoding;
  swizzle = encoded->swizzle;

  const LiteralKeys keys = literal_keys(LiteralKind::FLOAT, values);
  for (IrInstruction* definition : pool_of(unit).encoded) {
    if (!definition->is_live() || definition->literal().encoding_state != state) continue;
    // An equal encoding is not enough; the stored values must also agree in the lanes that are
    // read.
    if (!all_of(swizzle.used_lanes(), [&](int lane) { return definition->literal().keys[lane] == keys[lane]; }))
      continue;
    // Adds the channels of this reader to those that earlier readers made it write.
    definition->dest.mask |= swizzle.components();
    return definition;
  }

  IrInstruction& definition = new_definition(unit, RegisterFile::ENC);
  definition.edit_literal().encoding_state = state;
  // Unlike pooled values, these stay in the caller's lane order, which the comparison by lane
  // above relies on.
  for (int channel : ALL_LANES) definition.edit_literal().define(channel, keys[channel]);
  return pool_of(unit).encoded.push_back(&definition);
}

}  // namespace tessu::compiler
