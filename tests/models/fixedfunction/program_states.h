// The render states that programs and their constants depend on.
#pragma once

#include "platform/include/d3dm/states.h"

namespace tessu::test {

struct ProgramState {
  enum class Type { NUMBER, FLOAT, COLOUR };

  RenderState state;
  const char* name;
  Type type = Type::NUMBER;
};

// StateDescription's constructor clears each entry to 0, and commands_of sends one command per
// entry, in this order. A state that programs depend on but that is missing here is never sent, so
// a context would keep its old value. Entries without a third member are NUMBER, such as LIGHTING
// and the two fog modes; FOG_START, FOG_END and FOG_DENSITY are set from floats and are marked so.
inline constexpr ProgramState PROGRAM_STATES[] = {
    {RenderState::LIGHTING, "lighting"},
    {RenderState::AMBIENT, "ambient", ProgramState::Type::COLOUR},
    {RenderState::SPECULAR_ENABLE, "specular"},
    {RenderState::LOCAL_VIEWER, "local viewer"},
    {RenderState::NORMALISE_NORMALS, "normalise"},
    {RenderState::COLOUR_VERTEX, "colour vertex"},
    {RenderState::DIFFUSE_MATERIAL_SOURCE, "diffuse source"},
    {RenderState::SPECULAR_MATERIAL_SOURCE, "specular source"},
    {RenderState::AMBIENT_MATERIAL_SOURCE, "ambient source"},
    {RenderState::FOG_ENABLE, "fog"},
    {RenderState::FOG_VERTEX_MODE, "vertex fog mode"},
    {RenderState::FOG_TABLE_MODE, "table fog mode"},
    {RenderState::RANGE_FOG_ENABLE, "range fog"},
    {RenderState::FOG_START, "fog start", ProgramState::Type::FLOAT},
    {RenderState::FOG_END, "fog end", ProgramState::Type::FLOAT},
    {RenderState::FOG_DENSITY, "fog density", ProgramState::Type::FLOAT},
    {RenderState::FOG_COLOUR, "fog colour", ProgramState::Type::COLOUR},
    {RenderState::TEXTURE_FACTOR, "texture factor", ProgramState::Type::COLOUR},
    {RenderState::CLIPPING, "clipping"},
};

}  // namespace tessu::test
