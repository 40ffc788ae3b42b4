// The one device of a process: what the runtime asks about before any context exists, and what all contexts share.
#pragma once

#include <cstdint>
#include <iterator>

#include "driver/device/information.h"
#include "driver/resources/surface.h"
#include "driver/resources/texture.h"
#include "fixedfunction/client/compiler_wrapper.h"
#include "platform/include/plenor.h"

namespace tessu {

class RenderContext;

class DeviceObject final : public SystemObject {
 public:
  DeviceObject() = default;
  ~DeviceObject() { release_device_members(); }

  Result init_device(VrxDevice* handle, const PlenorSettings* settings);
  // The first step of detach. The device itself must outlast the resources that are left, and their contexts.
  void release_device_members();

  void get_driver_info(GetInfoArgs& args) const;

  VrxDevice* handle() const { return handle_; }
  const PlenorSettings* settings() const { return settings_; }
  fft::CompilerWrapper& compiler() { return compiler_; }
  // The primary surface. It has the size of the screen, and only the device destroys it.
  Surface& front_buffer() const { return *primary_surface_; }

  // Level 0 starts a group, and the levels that follow join it until the last has come.
  Result init_texture_level(Texture& level, ResourceOwner& owner, const SurfaceDescription& description,
                            TextureLevel place);

  void add_context(RenderContext& context);
  void remove_context(const RenderContext& context);
  // Drops every pointer to a resource that is about to be destroyed, in whichever context it is bound.
  void forget(const Resource& resource);

 private:
  void fill_adapter_info();
  void build_mode_list();
  Result create_primary_surface(uint32_t mode_index);

  VrxDevice* handle_ = nullptr;
  const PlenorSettings* settings_ = nullptr;
  AdapterIdentifier identifier_{};
  DisplayMode modes_[std::size(DISPLAY_FORMATS)] = {};
  uint32_t current_mode_ = 0;
  fft::CompilerWrapper compiler_;
  Surface* primary_surface_ = nullptr;
  TextureLevelGroup* group_being_built_ = nullptr;
  RenderContext* first_context_ = nullptr;
};

}  // namespace tessu
