/*
 * Builds the table that regfile_info indexes by a file's number; rows ignore that number, so
 * register_files.def must list the files from 0 upwards without gaps.
 */
#include "compiler/core/operands/register_file.h"

namespace tessu::compiler {

const RegisterFileInfo RegisterFileInfo::TABLE[] = {
#define REGISTER_FILE(enumerator, number, name, register_class, constant_class, index_kind, traits) \
  {name, RegisterClass::register_class, ConstantClass::constant_class, IndexKind::index_kind, traits},
#include "compiler/core/operands/register_files.def"
};

}  // namespace tessu::compiler
