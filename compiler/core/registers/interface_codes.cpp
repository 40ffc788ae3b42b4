/*
 * Classifies interface registers through constant tables, without any state. Register types and
 * register files are looked up in one shared list, while usages and codes index arrays directly. A
 * usage reaches its linkage form in two steps, first to an InterfaceCode and then through the
 * second array.
 */
#include "compiler/core/registers/interface_codes.h"

namespace tessu::compiler {
namespace {

struct NamedInterface {
  il::RegisterType type;
  RegisterFile file;
  InterfaceCode code;
};

// Searched by type or by file, but not by code, so two rows may share a code, as the two with
// WINDOW_COORDINATE do. The first matching row wins.
constexpr NamedInterface NAMED_INTERFACES[] = {
    {il::RegisterType::OBJECT_INDEX, RegisterFile::AV, InterfaceCode::ADDRESS},
    {il::RegisterType::POINT_SIZE, RegisterFile::ES, InterfaceCode::POINT_SIZE},
    {il::RegisterType::POSITION, RegisterFile::EP, InterfaceCode::POSITION},
    {il::RegisterType::FOG, RegisterFile::INFOG, InterfaceCode::FOG},
    {il::RegisterType::DIFFUSE, RegisterFile::INC0, InterfaceCode::DIFFUSE},
    {il::RegisterType::SPECULAR, RegisterFile::INC1, InterfaceCode::SPECULAR},
    {il::RegisterType::SPRITE_COORDINATE, RegisterFile::SPRITE, InterfaceCode::WINDOW_COORDINATE},
    {il::RegisterType::FACE, RegisterFile::FACE, InterfaceCode::FACE},
    {il::RegisterType::WINDOW_POSITION, RegisterFile::WP, InterfaceCode::WINDOW_COORDINATE},
    {il::RegisterType::PRIMITIVE_COORDINATE, RegisterFile::PRIMC, InterfaceCode::PRIMITIVE_COORDINATE},
    {il::RegisterType::PRIMITIVE_TYPE, RegisterFile::PRIMT, InterfaceCode::PRIMITIVE_TYPE},
};

// By il::Usage and by InterfaceCode. Most of the later entries are only passed on, and have no name.
constexpr uint8_t USAGE_CODES[il::USAGE_COUNT] = {0, 1, 2, 3, 4,  5,  6, 14, 15, 16, 6, 6, 17,
                                                  6, 6, 6, 6, 12, 13, 6, 18, 6,  6,  6, 6, 0};
// The position of an entry is the code's number, so the order must follow the enum. Usage 7, for
// example, has code 14 in the array above, and entry 14 here leads back to 7.
constexpr uint8_t INTERFACE_CODE_MAP[] = {0, 1, 2, 3, 4, 5, 6, 2, 2, 6, 6, 0, 17, 18, 7, 8, 9, 12, 20, 6, 6, 6};

}  // namespace

InterfaceCode map_input_register_type(il::RegisterType type) {
  for (const NamedInterface& named : NAMED_INTERFACES) {
    if (named.type == type) return named.code;
  }
  return InterfaceCode::GENERIC;
}

InterfaceCode register_file_mapped_code(RegisterFile file) {
  for (const NamedInterface& named : NAMED_INTERFACES) {
    if (named.file == file) return named.code;
  }
  return InterfaceCode::GENERIC;
}

// The usage indexes the array unchecked, so the caller has to keep it in range.
InterfaceCode map_input_usage(il::Usage usage) { return InterfaceCode{USAGE_CODES[number_of(usage)]}; }

LinkageUsage map_interface_code(InterfaceCode code) {
  // The comparison keeps larger codes from reading past the end of the array.
  return code <= InterfaceCode::ADDRESS ? LinkageUsage{INTERFACE_CODE_MAP[number_of(code)]} : LinkageUsage::GENERIC;
}

}  // namespace tessu::compiler
