// States and vertices in words, for the report of a failure.
#include <ostream>
#include <sstream>

#include "driver/state/vertex_layout.h"
#include "tests/models/fixedfunction/algebra.h"
#include "tests/models/fixedfunction/program_states.h"
#include "tests/models/fixedfunction/reference_model.h"
#include "tests/models/fixedfunction/state_description.h"

namespace tessu::test {

using namespace algebra;

namespace {

// Indexed by the number of a StageOperation, so the order here has to follow the enumeration from
// 0: operation 4 prints as "modulate". An entry put in the middle would misname those after it.
constexpr const char* OPERATIONS[] = {"unset",
                                      "disable",
                                      "select 1",
                                      "select 2",
                                      "modulate",
                                      "modulate x2",
                                      "modulate x4",
                                      "add",
                                      "add signed",
                                      "add signed x2",
                                      "subtract",
                                      "add smooth",
                                      "blend by diffuse",
                                      "blend by texture",
                                      "blend by factor",
                                      "blend premultiplied"};
// Indexed by the distance from DOT_PRODUCT, which is entry 0, so these numbers need not follow
// directly on those of the table above.
constexpr const char* LATER_OPERATIONS[] = {"dot product", "multiply-add", "blend by argument"};
constexpr const char* SOURCES[] = {"diffuse", "current", "texture", "factor", "specular"};
// Indexed by the generation's number divided by that of CoordinateGeneration::NORMAL, so NORMAL
// itself is entry 1.
constexpr const char* GENERATIONS[] = {"passed on", "from the normal", "from the position", "from the reflection"};
constexpr const char* POSITIONS[] = {"float", "16.16", "pre-transformed 16.16", "pre-transformed float"};

// Gives the name at value - first, or the value in figures where the table has none, so that a
// report of a corrupt state still prints. The subtraction is unsigned: with first 24, a value of
// 23 wraps to 4294967295 and fails the one comparison, instead of reading before the table.
template <size_t N>
std::string name_in(const char* const (&names)[N], uint32_t value, uint32_t first = 0) {
  return value - first < N ? names[value - first] : std::to_string(value);
}

const char* mark(Format format) { return format == Format::FIXED ? " (16.16)" : ""; }

std::ostream& operator<<(std::ostream& out, const Vector4& value) {
  return out << '(' << value[0] << ", " << value[1] << ", " << value[2] << ", " << value[3] << ')';
}

std::ostream& operator<<(std::ostream& out, const Colour& colour) { return out << channels_of(colour); }

// Puts a space before each row, so callers write their label directly in front. The cast gives a
// row the type that the vector printer above takes.
std::ostream& operator<<(std::ostream& out, const Matrix& matrix) {
  for (const auto& row : matrix.m) out << ' ' << bit_cast<Vector4>(row);
  return out;
}

std::ostream& operator<<(std::ostream& out, VertexFormat format) {
  out << name_in(POSITIONS, number_of(format.position())) << " position";
  if (format.has_normal()) out << (format.normal() == NormalKind::FIXED ? ", 16.16 normal" : ", normal");
  if (format.has_diffuse()) out << ", diffuse";
  if (format.has_specular()) out << ", specular";
  for (uint32_t set = 0; set < format.set_count(); ++set) {
    out << (format.set_format(set) == CoordinateFormat::FIXED ? ", 16.16 set of " : ", set of ")
        << coordinate_count(format, set);
  }
  return out;
}

// Prints a half of a stage as a call, for example "modulate(texture, 1 - diffuse.a)". Operations
// below DOT_PRODUCT are looked up in the first table and the others in the second; a number that
// neither holds comes out in figures.
std::ostream& operator<<(std::ostream& out, const Combiner& half) {
  const uint32_t operation = number_of(half.operation);
  const uint32_t later = number_of(StageOperation::DOT_PRODUCT);
  out << (operation < later ? name_in(OPERATIONS, operation) : name_in(LATER_OPERATIONS, operation, later));
  // Opens the bracket before the first argument and becomes a comma for those that follow.
  const char* separator = "(";
  for (const StageArgument argument : half.arguments) {
    out << separator << (argument.is_complemented() ? "1 - " : "") << name_in(SOURCES, number_of(argument.source()))
        << (argument.replicates_alpha() ? ".a" : "");
    separator = ", ";
  }
  return out << ')';
}

// Walks PROGRAM_STATES, so a state missing from that table is not reported even when it is set.
// The type there decides how the stored word is read: as an integer, as a float or as a colour in
// hexadecimal.
void print_render_states(std::ostream& out, const RenderStates& states) {
  out << "render states that are not 0:";
  for (const auto& [state, name, type] : PROGRAM_STATES) {
    if (!states.is_on(state)) continue;
    out << ' ' << name << ' ';
    switch (type) {
      case ProgramState::Type::NUMBER: out << states[state]; break;
      case ProgramState::Type::FLOAT: out << states.as_float(state); break;
      // The base is sticky on a stream. Without the return to decimal, the light and stage
      // numbers, counts and viewport printed later would come out in hexadecimal.
      case ProgramState::Type::COLOUR: out << "0x" << std::hex << states[state] << std::dec; break;
    }
    out << ';';
  }
  out << '\n';
}

// Continues a line on which the caller has already written the light's number. Position, range and
// attenuation are printed for a point light alone; another type shows its direction instead.
void print_light(std::ostream& out, const LightRecord& light) {
  if (light.type == LightType::POINT) {
    out << " at " << as_point(light.position) << " range " << light.range << " attenuation " << light.attenuation[0]
        << ", " << light.attenuation[1] << ", " << light.attenuation[2];
  } else {
    out << " along " << as_direction(light.direction);
  }
  out << "\n  diffuse " << light.diffuse << " specular " << light.specular << " ambient " << light.ambient << '\n';
}

// Continues the caller's "stage N" heading with both combiners, then the source of the
// coordinates.
void print_stage(std::ostream& out, const TextureStage& stage, Format format) {
  out << ": colour " << stage.colour << ", alpha " << stage.alpha << (stage.has_texture ? "" : ", no texture")
      << "\n  set " << stage.coordinate_set << ", coordinates "
      << name_in(GENERATIONS, number_of(stage.generation) / number_of(CoordinateGeneration::NORMAL)) << ", count "
      << stage.transform_count << (stage.projected ? ", projected" : "") << '\n';
  // The matrix is left out when the stage neither generates coordinates nor has a transform count,
  // as it then takes no part in the result.
  if (computes_coordinates(stage)) out << "  transform" << mark(format) << stage.transform << '\n';
}

}  // namespace

// Prints in pipeline order: vertices, render states, transforms, viewport, material, lights,
// stages. Lights and stages that are off are skipped, so their leftover contents do not clutter
// the report.
std::string to_string(const StateDescription& description) {
  const NumberFormats& formats = description.formats;
  const MaterialRecord& material = description.material;
  // Bound by position, so the names must keep the order of the viewport's members.
  const auto& [x, y, width, height, min_z, max_z] = description.viewport;
  std::ostringstream out;
  out << "vertices: " << description.vertex_format << '\n';
  if (description.processing.active) {
    out << (description.processing.computed_only ? "processed, without copies, into: " : "processed into: ")
        << description.processing.destination << '\n';
  }
  print_render_states(out, description.render_states);
  out << "world" << mark(formats.world) << description.world << "\nview" << mark(formats.view) << description.view
      << "\nprojection" << mark(formats.projection) << description.projection << "\nviewport " << width << 'x' << height
      << " at " << x << ", " << y << ", depth " << min_z << ".." << max_z << "\nmaterial" << mark(formats.material)
      << " diffuse " << material.diffuse << " specular " << material.specular << " ambient " << material.ambient
      << " power " << material.power << '\n';
  for (uint32_t index = 0; index < LIGHT_COUNT; ++index) {
    // Bit N stands for light N: a mask of 5 prints lights 0 and 2.
    if ((description.enabled_lights >> index & 1) == 0) continue;
    // The heading is streamed while the argument is evaluated, and so comes before anything the
    // function prints.
    print_light(out << "light " << index << mark(formats.lights), description.lights[index]);
  }
  for (uint32_t index = 0; index < STAGE_COUNT; ++index) {
    const TextureStage& stage = description.stages[index];
    if (stage.is_enabled()) print_stage(out << "stage " << index, stage, formats.stage_transforms);
  }
  return out.str();
}

// Prints every attribute and set, whether or not a vertex format carries them; those left alone
// show their defaults.
std::string to_string(const Vertex& vertex) {
  std::ostringstream out;
  out << "position " << vertex.position << " normal " << vertex.normal << " diffuse " << vertex.diffuse << " specular "
      << vertex.specular << "\n  sets";
  for (const Vector4& set : vertex.sets) out << ' ' << set;
  out << '\n';
  return out.str();
}

}  // namespace tessu::test
