// The table of live objects, through which detach destroys whatever the runtime never did.
#pragma once

#include "driver/resources/system_object.h"

namespace tessu {

// In the table for as long as it lives, unless the table could not grow to take it.
class RegisteredObject : public SystemObject {
 public:
  virtual void destroy() = 0;

 protected:
  RegisteredObject();
  virtual ~RegisteredObject();
};

void create_registry();
void destroy_live_objects();
void free_registry();

}  // namespace tessu
