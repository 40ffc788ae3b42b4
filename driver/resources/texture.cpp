/*
 * Ties separately made levels to one render-library texture and uploads a level's pixels when it
 * is unlocked. The group and each level hold their own references to the owner, while the group
 * lives only as long as some level is in it. A level joins in init_level and leaves in its
 * destructor.
 */
#include "driver/resources/texture.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace tessu {
namespace {

constexpr int32_t FLAT = 1;  // The depth of a two-dimensional image.

std::optional<PwTextureFormat> library_format(Format format) {
  switch (format) {
    case Format::ARGB_8888: return PwTextureFormat::ARGB_8888;
    case Format::RGB_565: return PwTextureFormat::RGB_565;
    case Format::ARGB_1555: return PwTextureFormat::ARGB_1555;
    case Format::ARGB_4444: return PwTextureFormat::ARGB_4444;
    default: return std::nullopt;
  }
}

}  // namespace

TextureLevelGroup* TextureLevelGroup::create(ResourceOwner& owner) {
  auto* group = new TextureLevelGroup(owner);
  // The group is null if its allocation failed. If only the library texture failed, deleting the
  // group still gives back the owner's reference.
  if (group && group->library_texture_) return group;
  delete group;
  return nullptr;
}

TextureLevelGroup::TextureLevelGroup(ResourceOwner& owner)
    : owner_(owner), library_texture_(pw_texture_alloc(PwTextureType::TWO_DIMENSIONAL, 0)) {
  owner_.add_ref_context();
}

TextureLevelGroup::~TextureLevelGroup() {
  // The texture goes first, since releasing the context may delete the owner that supplies the
  // library.
  if (library_texture_) pw_texture_free(owner_.library(), library_texture_);
  owner_.release_context();
}

bool TextureLevelGroup::add(const Texture& level, uint32_t index) {
  if (levels_[index]) return false;
  levels_[index] = &level;
  return true;
}

bool TextureLevelGroup::would_end_with(const Resource& level) const {
  return std::all_of(std::begin(levels_), std::end(levels_),
                     [&](const Resource* member) { return !member || member == &level; });
}

void TextureLevelGroup::remove(const Texture& level) {
  // With levels 0 and 1 present, removing 0 only clears its place; removing 1 then deletes the
  // group, which must not be touched afterwards.
  if (would_end_with(level)) {
    delete this;
    return;
  }
  *std::find(std::begin(levels_), std::end(levels_), &level) = nullptr;
}

Result Texture::init_level(const SurfaceDescription& description, uint32_t index, TextureLevelGroup* group) {
  // The index is checked before add uses it. A refused level keeps a null group_, so its
  // destructor cannot disturb the level that holds the place.
  if (index >= TextureLevelGroup::MAX_LEVELS || (group && !group->add(*this, index))) return Result::E_FAIL;
  index_ = index;
  group_ = group;
  return init(description);
}

Texture::~Texture() {
  if (group_) group_->remove(*this);
}

Result Texture::unlock() {
  const Result unlocked = Surface::unlock();
  // The lock is already gone when the upload runs, so a failed upload does not call for another
  // unlock. A level without a group always fails here.
  return failed(unlocked) ? unlocked : upload_level();
}

Result Texture::upload_level() {
  PwTexture* texture = library_texture();
  const std::optional<PwTextureFormat> code = library_format(format());
  if (!texture || !code) return Result::E_FAIL;
  const int error = pw_texture_loadimage(library(), texture, pw_texture_get2dimage(texture), index_, *code, width(),
                                         height(), FLAT, pitch(), memory());
  return error ? Result::E_FAIL : Result::OK;
}

}  // namespace tessu
