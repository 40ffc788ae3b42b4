/*
 * Builds the profile of the vertex stage and that of the pixel stage. One table pairs each
 * register type with a register file per stage, and a profile takes its column of that table as a
 * map indexed by type. The constant limits and the register window are then set by hand, so that
 * the two stages stay out of each other's registers.
 */
#include "compiler/backend/velkor/target_profile.h"

namespace tessu::compiler {
namespace {

using Type = il::RegisterType;
using File = RegisterFile;

// A row with a single file serves both stages, because pixel defaults to vertex. For that, vertex
// must be declared first. INPUT names two: V for a vertex program and PIVO for a pixel program.
struct RegisterTypeRow {
  Type type;
  File vertex;
  File pixel = vertex;
};

// A type that is missing here has no register file in either stage.
constexpr RegisterTypeRow REGISTER_TYPES[] = {
    {Type::BOOLEAN_CONSTANT, File::B},
    {Type::FLOAT_CONSTANT, File::C},
    {Type::INTEGER_CONSTANT, File::I},
    {Type::ADDRESS, File::SA},
    {Type::TEMPORARY, File::R},
    {Type::VERTEX_INPUT, File::V},
    {Type::INDEX, File::SI},
    {Type::OBJECT_INDEX, File::AV, File::AP},
    {Type::BARYCENTRIC, File::BARY_HOS},
    {Type::PRIMITIVE_INDEX, File::PRIM},
    {Type::QUAD_INDEX, File::QUAD},
    {Type::INTERFACE_OUTPUT, File::PIVO},
    {Type::INTERFACE_INPUT, File::PIVO},
    {Type::POINT_SIZE, File::ES},
    {Type::POSITION, File::EP},
    {Type::INTERPOLANT, File::IN},
    {Type::FOG, File::INFOG},
    {Type::TEXTURE_COORDINATE, File::INTEX},
    {Type::DIFFUSE, File::INC0},
    {Type::SPECULAR, File::INC1},
    {Type::SPRITE_COORDINATE, File::SPRITE},
    {Type::FACE, File::FACE},
    {Type::WINDOW_POSITION, File::WP},
    {Type::PRIMITIVE_COORDINATE, File::NONE, File::PRIMC},
    {Type::PRIMITIVE_TYPE, File::NONE, File::PRIMT},
    {Type::PIXEL_COLOUR, File::EC},
    {Type::DEPTH, File::EZ},
    {Type::STENCIL, File::EZS},
    {Type::INDEXED_TEMPORARY, File::SMB},
    {Type::CONSTANT_BUFFER, File::CB},
    {Type::LITERAL, File::K},
    {Type::INPUT, File::V, File::PIVO},
    {Type::OUTPUT, File::PIVO, File::EC},
    {Type::IMMEDIATE_BUFFER, File::ICB},
    {Type::OUTPUT_MASK, File::OMSK},
    {Type::PERSISTENT, File::P_MEMORY},
    {Type::GLOBAL, File::G},
    {Type::PIXEL_FOG, File::NONE, File::EPSFOG},
    {Type::SHARED, File::SR},
    {Type::THREAD_IN_GROUP, File::I_TID},
    {Type::THREAD_IN_GROUP_FLAT, File::I_TIDF},
    {Type::ABSOLUTE_THREAD, File::A_TID},
    {Type::ABSOLUTE_THREAD_FLAT, File::A_TIDF},
    {Type::THREAD_GROUP, File::T_BID},
    {Type::THREAD_GROUP_FLAT, File::T_BIDF},
    {Type::DOMAIN_POINT, File::DOMAIN},
    {Type::OUTPUT_POINT_ID, File::OCP_ID},
    {Type::PHASE_INSTANCE_ID, File::PHASE_IID, File::NONE},
    {Type::THIS_BUFFER, File::THIS},
    {Type::EDGE_FLAG, File::EF},
    {Type::DEPTH_AT_MOST, File::EZLE},
    {Type::DEPTH_AT_LEAST, File::EZGE},
    {Type::INDEXED_CONSTANT, File::CBI},
    {Type::LOOP_CONSTANT, File::CLI},
    {Type::LOOP_INPUT, File::VLI},
    {Type::LOOP_OUTPUT, File::OLI},
    {Type::INDEXED_INPUT, File::TBI},
    {Type::INDEXED_OUTPUT, File::ORI},
};

// The member pointer picks the column. The map is filled with NONE first, so a type without a row
// answers NONE instead of an undefined file.
RegisterTypeMap register_type_map(File RegisterTypeRow::*stage) {
  RegisterTypeMap map;
  map.fill(File::NONE);
  for (const RegisterTypeRow& row : REGISTER_TYPES) map[number_of(row.type)] = row.*stage;
  return map;
}

}  // namespace

// The window begins at 3, just above the preset K0 to K2, and its last register is 16. The members
// that are not named here are initialised by the braces, so allocates_downwards is false and this
// stage fills its window upwards.
TargetProfile TargetProfile::vertex() {
  TargetProfile profile{register_type_map(&RegisterTypeRow::vertex)};
  profile.float_constant_limit = 256;
  profile.register_window_first = PRESET_REGISTER_COUNT;
  profile.register_window_last = 16;
  return profile;
}

// The window begins at 17, right after the last register of the vertex stage, and is filled from
// 30 downwards. A change to either window has to keep the two apart.
TargetProfile TargetProfile::pixel() {
  TargetProfile profile{register_type_map(&RegisterTypeRow::pixel)};
  profile.float_constant_limit = 224;
  profile.register_window_first = 17;
  profile.register_window_last = 30;
  profile.allocates_downwards = true;
  return profile;
}

}  // namespace tessu::compiler
