// The runtime makes a texture one level at a time. Each level keeps its pixels in system memory, and uploads them at
// every unlock into the one render-library texture that the levels share through their group.
#pragma once

#include <cstdint>

#include "driver/resources/surface.h"

namespace tessu {

class Texture;
struct SamplerState;

// Owned by its levels together: the last to leave deletes it.
class TextureLevelGroup : public SystemObject {
 public:
  static constexpr uint32_t MAX_LEVELS = 11;

  // Null when memory has run out. The caller gives it its first level at once.
  static TextureLevelGroup* create(ResourceOwner& owner);

  PwTexture* library_texture() const { return library_texture_; }

  // False when the place is taken.
  bool add(const Texture& level, uint32_t index);
  bool would_end_with(const Resource& level) const;
  void remove(const Texture& level);

  // The stage's record that the library texture was last set from. It is only compared, and may have gone.
  const SamplerState* sampler_in_force = nullptr;

 private:
  explicit TextureLevelGroup(ResourceOwner& owner);
  ~TextureLevelGroup();

  ResourceOwner& owner_;
  PwTexture* const library_texture_;
  const Resource* levels_[MAX_LEVELS] = {};
};

class Texture final : public Surface {
 public:
  static constexpr bool includes(ResourceKind kind) { return kind == ResourceKind::TEXTURE; }

  Texture(ResourceOwner& owner, Pool pool) : Surface(&owner, pool) {}
  // Joins the group, if there is one, even when it then fails.
  Result init_level(const SurfaceDescription& description, uint32_t index, TextureLevelGroup* group);

  ResourceKind resource_kind() const override { return ResourceKind::TEXTURE; }
  Result unlock() override;

  // Both are null for a level that was made outside any group.
  TextureLevelGroup* group() const { return group_; }
  PwTexture* library_texture() const { return group_ ? group_->library_texture() : nullptr; }

 private:
  ~Texture() override;
  Result upload_level();

  uint32_t index_ = 0;
  TextureLevelGroup* group_ = nullptr;
};

}  // namespace tessu
