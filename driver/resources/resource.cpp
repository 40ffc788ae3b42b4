/*
 * A resource keeps its owner alive until after the derived destructors, which still reach the
 * render library through it.
 */
#include "driver/resources/resource.h"

namespace tessu {

Resource::Resource(ResourceOwner* owner, Pool pool) : owner_(owner), pool_(pool) {
  if (owner_) owner_->add_ref_context();
}

Resource::~Resource() {
  if (owner_) owner_->release_context();
}

void Resource::destroy() {
  if (owner_) owner_->forget(*this);
  delete this;
}

}  // namespace tessu
