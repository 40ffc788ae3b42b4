// What surfaces, texture levels and buffers have in common: an owner, a size, and a lock.
#pragma once

#include <cstdint>

#include "driver/resources/registry.h"
#include "driver/resources/resource_owner.h"
#include "platform/include/d3dm/callbacks.h"
#include "platform/include/paintwren/resources.h"

namespace tessu {

class Resource : public RegisteredObject, public ResourceHandle {
 public:
  // The sizes that the runtime deals in are signed.
  static constexpr uint32_t MAX_BYTE_SIZE = INT32_MAX;

  void destroy() final;

  // Every surface that is not a texture level answers SURFACE.
  virtual ResourceKind resource_kind() const = 0;
  virtual Result lock(const LockRange& range, PwAccess access, LockedData& locked) = 0;
  virtual Result unlock() = 0;

  uint32_t byte_size() const { return byte_size_; }
  Pool pool() const { return pool_; }
  bool is_locked() const { return locked_; }

 protected:
  // Only the primary surface has no owner.
  Resource(ResourceOwner* owner, Pool pool);
  ~Resource() override;

  PwContext* library() const { return owner_->library(); }

  uint32_t byte_size_ = 0;
  bool locked_ = false;

 private:
  ResourceOwner* const owner_;
  const Pool pool_;
};

inline Resource* resource_of(ResourceHandle* handle) { return static_cast<Resource*>(handle); }

// Null when there is no resource, or when it is of another kind.
template <typename Kind>
Kind* resource_as(ResourceHandle* handle) {
  Resource* resource = resource_of(handle);
  return resource && Kind::includes(resource->resource_kind()) ? static_cast<Kind*>(resource) : nullptr;
}

}  // namespace tessu
