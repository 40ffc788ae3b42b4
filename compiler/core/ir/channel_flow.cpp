/*
 * Works out, lane by lane, what an instruction reads and where a channel's value comes from. The
 * central query turns the opcode's read class, the source number and the wanted result lanes into
 * swizzle lanes, asking the unit's sampler and resource records where the shape of the data
 * matters. The header's helpers map those lanes through the swizzle to the producer's channels.
 * Two other functions walk back along chains of partial writes, and the last two use the lane sets
 * to trim swizzles.
 */
#include "compiler/core/ir/channel_flow.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

constexpr Lanes ONLY_X("x");
constexpr Lanes XY("xy");
constexpr Lanes XYZ("xyz");

Lanes fetch_lanes(const IrInstruction& fetch, int k) {
  const OpcodeInfo& info = fetch.info();
  // Sources count from 1, so this is the last source, of which only x is read.
  if (info.has(OpcodeInfo::ONE_EXTRA_SOURCE) && k == fetch.source_count()) return ONLY_X;

  const ShaderUnit& unit = fetch.unit();
  const TextureDimension dimension = fetch_dimension(fetch);
  Lanes lanes = coordinate_lanes(dimension) | info.extra_source_channels();
  if (dimension == TextureDimension::UNKNOWN && unit.target().traits.sampler_divides) lanes.add(W);
  return lanes;
}

ResourceRecord resource_of(const IrInstruction& access) {
  return access.unit().resources.get(access.fetch().resource_index);
}

Lanes resource_dimension_lanes(const IrInstruction& access) {
  const ResourceRecord resource = resource_of(access);
  // A raw resource is addressed by x alone, whatever dimension its record holds.
  return resource.layout == ResourceLayout::RAW ? ONLY_X : coordinate_lanes(resource.dimension);
}

// The lanes of the value that an access hands to its resource.
Lanes resource_operand_lanes(const IrInstruction& access) {
  // A nonzero immediate adds y for exchanges and for the default case: an exchange then reads x, y
  // and w instead of x and w.
  const Lanes second = access.immediate != 0 ? Lanes("y") : Lanes();
  switch (access.info().read_class) {
    case ChannelReadClass::RESOURCE_STORE:
      return resource_of(access).layout == ResourceLayout::STRUCTURED ? ALL_LANES : ONLY_X;
    case ChannelReadClass::RESOURCE_EXCHANGE: return Lanes("xw") | second;
    case ChannelReadClass::RESOURCE_RESULT: return Lanes("y");
    case ChannelReadClass::RESOURCE_UPDATE: return XY;
    default: return ONLY_X | second;
  }
}

// Entry k - 1, or no lanes past the last.
Lanes by_source(int k, std::initializer_list<Lanes> lanes) {
  // k must be at least 1, because 0 would index ahead of the list.
  return k <= static_cast<int>(lanes.size()) ? lanes.begin()[k - 1] : Lanes();
}

}  // namespace

Lanes source_channels_read(const IrInstruction& instruction, int k, Lanes written) {
  // Comes before the switch because the register file overrides the read class here.
  if (is_one_of(instruction.source_file(k), RegisterFile::SMB, RegisterFile::TPL)) return ONLY_X;

  using Class = ChannelReadClass;
  switch (instruction.info().read_class) {
    case Class::PER_CHANNEL:
    case Class::DERIVATIVE: return written;
    case Class::SCALAR: return scalar_source_lane(k) < 0 ? Lanes() : Lanes::only(scalar_source_lane(k));
    case Class::LIGHTING: return Lanes("xyw");
    case Class::DOT2_ADD: return k == 3 ? Lanes("z") : XY;
    case Class::DOT3: return XYZ;
    case Class::DOT3_ADD: return k >= 3 ? Lanes("w") : XYZ;
    case Class::DOT4:
    case Class::ALL: return ALL_LANES;
    // Sources come in pairs, one pair to a lane: 1 and 2 read lane 0, 3 and 4 lane 1, 7 and 8 lane
    // 3.
    case Class::SUM_OF_PRODUCTS: return k <= 2 * LANE_COUNT ? Lanes::only((k - 1) / 2) : Lanes();
    // Source 1 follows what the instruction really writes, so asking for fewer lanes does not
    // narrow it.
    case Class::PASS_THROUGH: return k == 1 ? instruction.written_lanes() : ALL_LANES;
    case Class::KILL_NEGATIVE:
      return instruction.unit().target().has(TargetFlag::KILL_READS_PER_CHANNEL) ? written : ALL_LANES;
    case Class::FETCH: return fetch_lanes(instruction, k);
    case Class::MIX: return written & instruction.source(k).swizzle.used_lanes();
    case Class::FIRST_LANE:
    case Class::HALF_PAIR: return ONLY_X;
    case Class::SECOND_LANE: return Lanes("y");
    case Class::INDEXED_READ: return k == 2 ? ONLY_X : ALL_LANES;
    case Class::INDEXED_WRITE: return by_source(k, {written, ONLY_X, ALL_LANES});
    case Class::PAIR:
    case Class::GLOBAL_SHARE: return XY;
    case Class::PAIR_AND_SINGLE: return k == 1 ? XY : ONLY_X;
    // Writing one lane of a half reads that whole half: y alone needs xy, while y and z together
    // need all four.
    case Class::HALVES: return (written.overlaps(XY) ? XY : Lanes()) | (written.overlaps(~XY) ? ~XY : Lanes());
    case Class::MEMORY_FETCH: return k == 2 ? XY : ALL_LANES;
    case Class::BARRIER: return instruction.immediate != 0 && k <= 2 ? by_source(k, {XYZ, ONLY_X}) : ALL_LANES;
    case Class::RESOURCE_READ: return k == 1 ? ALL_LANES : resource_dimension_lanes(instruction);
    case Class::RESOURCE_ACCESS:
    case Class::RESOURCE_STORE:
    case Class::RESOURCE_EXCHANGE:
    case Class::RESOURCE_UPDATE:
    case Class::RESOURCE_RESULT:
      return k == 1 ? resource_operand_lanes(instruction) : resource_dimension_lanes(instruction);
    case Class::OPAQUE_ALU: return by_source(k, {XY, Lanes("z"), Lanes("w"), ALL_LANES});
  }
  // A class without a case counts as reading every lane. Reporting too many only keeps a swizzle
  // wide, whereas too few would let narrowing drop a lane in use.
  return ALL_LANES;
}

TextureDimension fetch_dimension(const IrInstruction& fetch) {
  // These opcodes carry the dimension in the fetch itself; for others it comes from the sampler
  // record.
  if (fetch.info().has(OpcodeInfo::TWO_EXTRA_SOURCES)) return fetch.fetch().dimension;
  return fetch.unit().samplers.get(fetch.fetch().resource_index).dimension;
}

int first_source_reading_component(const IrInstruction& instruction, int lane) {
  for (int k : instruction.source_indices()) {
    if (instruction.source(k).swizzle[lane] != SELECT_NONE) return k;
  }
  return -1;
}

IrInstruction* find_component_writer(IrInstruction& instruction, int channel) {
  IrInstruction* writer = &instruction;
  while (writer && !writer->writes_lane(channel)) {
    // An indexed write passes on earlier contents through its store chain source rather than a
    // merge source, so the walk has to switch links there. The nearest writer wins: if this
    // instruction writes x and its merge producer writes yzw, asking for z gives the producer.
    writer = is_indexed_write(*writer) ? writer->producer(STORE_CHAIN_SOURCE) : writer->merge_producer();
  }
  return writer;
}

Lanes channels_written_in_chain(const IrInstruction* writer, Lanes wanted) {
  Lanes missing = wanted;
  // Stops at an undefined definition, whose lanes hold no value. With xyz wanted, a writer of x
  // merging over a writer of y that merges over an undefined one gives xy.
  for (; writer && !missing.empty() && !writer->is(OpcodeCategory::UNDEFINED); writer = writer->merge_producer()) {
    missing -= writer->written_lanes();
  }
  return wanted - missing;
}

void narrow_source_swizzle(IrInstruction& instruction, int k) {
  instruction.set_swizzle(k, instruction.source(k).swizzle.restricted_to(source_channels_read(instruction, k)));
}

void clear_unread_source_channels(IrInstruction& instruction) {
  for (int k : instruction.source_indices()) {
    // Uses the written lanes directly instead of the read class. A dot product that writes only x
    // would lose its other lanes here, hence the restriction to lane-by-lane operations.
    instruction.set_swizzle(k, instruction.source(k).swizzle.restricted_to(instruction.written_lanes()));
  }
}

}  // namespace tessu::compiler
