// A context as its resources see it. It lives until the runtime and every resource made through it have let go.
#pragma once

#include <cstdint>

#include "driver/resources/system_object.h"

namespace tessu {

class Resource;
struct PwContext;

class ResourceOwner : public SystemObject {
 public:
  void add_ref_context() { ++references_; }
  void release_context() {
    if (--references_ == 0) delete this;
  }

  PwContext* library() const { return library_; }

  // The resource is about to be destroyed: nothing may point at it afterwards.
  virtual void forget(const Resource& resource) = 0;

 protected:
  virtual ~ResourceOwner() = default;

  PwContext* library_ = nullptr;

 private:
  uint32_t references_ = 0;
};

}  // namespace tessu
