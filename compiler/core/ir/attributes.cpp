/*
 * Compares two fetches field by field, leaving out link and link_count, which do not count towards
 * likeness.
 */
#include "compiler/core/ir/attributes.h"

#include <cstring>
#include <type_traits>

namespace tessu::compiler {

bool FetchAttributes::fetches_like(const FetchAttributes& other) const {
  // memcmp would compare padding bytes too, so a change that brings padding into FetchControl
  // stops the build here.
  static_assert(std::has_unique_object_representations_v<FetchControl>);
  return resource_index == other.resource_index && input_number == other.input_number && offset == other.offset &&
         select == other.select && coordinate_mode == other.coordinate_mode && dimension == other.dimension &&
         resource_pending == other.resource_pending && std::memcmp(&control, &other.control, sizeof control) == 0;
}

}  // namespace tessu::compiler
