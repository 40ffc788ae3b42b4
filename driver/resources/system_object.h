// A base for the driver's objects, which come from the system allocator. `new` gives null when memory has run out.
#pragma once

#include <cstddef>

#include "platform/include/system.h"

namespace tessu {

class SystemObject {
 public:
  static void* operator new(size_t size) noexcept { return sys_alloc(size); }
  static void operator delete(void* object) noexcept { sys_free(object); }

  SystemObject(const SystemObject&) = delete;
  SystemObject& operator=(const SystemObject&) = delete;

 protected:
  SystemObject() = default;
  ~SystemObject() = default;
};

}  // namespace tessu
