// The table of live objects, through which detach destroys whatever the runtime never did.
#pragma once

#include "driver/resources/system_object.h"

namespace tessu {

// In the table for as long as it lives, unless the table could not grow to take it: then its maker must destroy it
// before anyone else sees it, since detach would never find it.
class RegisteredObject : public SystemObject {
 public:
  virtual void destroy() = 0;

  bool is_registered() const { return is_registered_; }

 protected:
  RegisteredObject();
  virtual ~RegisteredObject();

 private:
  const bool is_registered_;
};

void create_registry();
void destroy_live_objects();
void free_registry();

}  // namespace tessu
