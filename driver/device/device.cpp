/*
 * Brings up the one device and answers for it. init_device fills the adapter and mode tables,
 * starts the compiler client and makes the primary surface, and get_driver_info later copies those
 * tables out. Contexts chain themselves into a list that forget walks when a resource dies.
 * Texture levels come one call at a time, and group_being_built_ carries their shared group from
 * one call to the next.
 */
#include "driver/device/device.h"

#include <algorithm>
#include <utility>

#include "driver/device/render_context.h"
#include "driver/resources/format_support.h"
#include "platform/include/screen.h"

namespace tessu {
namespace {

// Both of the runtime's word lists are this.
constexpr uint32_t WORD_LIST[] = {0};

template <typename Item, size_t COUNT>
void report_list(const Item (&items)[COUNT], uint32_t& count, Item* buffer) {
  // Written even without a buffer, so a caller can ask for the length first. The incoming count is
  // not read: a buffer must have room for the whole list.
  count = COUNT;
  if (buffer) std::copy_n(items, COUNT, buffer);
}

}  // namespace

Result DeviceObject::init_device(VrxDevice* handle, const PlenorSettings* settings) {
  // Stored before anything can fail, because detach reads the handle back from the device to close
  // it.
  handle_ = handle;
  settings_ = settings;
  if (!handle_) return Result::E_FAIL;
  fill_adapter_info();
  // Must come before the primary surface, which takes its size and format from the current mode.
  build_mode_list();
  const Result result = compiler_.create_compiler_client();
  return failed(result) ? result : create_primary_surface(current_mode_);
}

void DeviceObject::release_device_members() {
  // Clearing the pointer makes a second call harmless: detach calls this, and then the destructor
  // does.
  if (primary_surface_) std::exchange(primary_surface_, nullptr)->destroy();
}

void DeviceObject::fill_adapter_info() {
  VrxDeviceInfo processor{};
  vrx_device_getinfo(handle_, &processor);
  identifier_ = identify_adapter(processor);
}

void DeviceObject::build_mode_list() {
  DisplayMode* mode = modes_;
  for (const Format format : DISPLAY_FORMATS) {
    *mode++ = {sys_get_metric(SystemMetric::SCREEN_WIDTH), sys_get_metric(SystemMetric::SCREEN_HEIGHT), 0, format};
  }
}

Result DeviceObject::create_primary_surface(uint32_t mode_index) {
  primary_surface_ = new Surface(nullptr, pool_for(DeviceCaps::FRONT_BUFFER_IN_SYSTEM_MEMORY));
  if (!primary_surface_) return Result::E_OUTOFMEMORY;
  const DisplayMode& mode = modes_[mode_index];
  return primary_surface_->init({ResourceKind::FRONT_BUFFER, mode.width, mode.height, mode.format, 0});
}

void DeviceObject::get_driver_info(GetInfoArgs& args) const {
  if (args.identifier) *args.identifier = identifier_;
  if (args.caps) *args.caps = DEVICE_CAPS;
  report_list(modes_, args.mode_count, args.modes);
  args.current_mode = current_mode_;
  report_list(SUPPORTED_FORMATS, args.format_count, args.formats);
  report_list(WORD_LIST, args.first_list_length, args.first_list);
  report_list(WORD_LIST, args.second_list_length, args.second_list);
  args.byte_list_length = 0;
  args.device_words[0] = args.device_words[1] = 0;
}

Result DeviceObject::init_texture_level(Texture& level, ResourceOwner& owner, const SurfaceDescription& description,
                                        TextureLevel place) {
  // With three levels, index 0 makes the group, 1 joins it, and 2 ends it, since 2 + 1 equals the
  // count. A single level does all of that in one call.
  if (place.index == 0) {
    group_being_built_ = TextureLevelGroup::create(owner);
    if (!group_being_built_) return Result::E_OUTOFMEMORY;
  }
  const Result result = level.init_level(description, place.index, group_being_built_);
  // A last level that was refused may be asked for again.
  if (!failed(result) && place.index + 1 == place.count) group_being_built_ = nullptr;
  return result;
}

void DeviceObject::add_context(RenderContext& context) {
  context.next_on_device = std::exchange(first_context_, &context);
}

void DeviceObject::remove_context(const RenderContext& context) {
  // The link is the pointer that leads to a context, so removing the first needs no special case.
  // The context must be on the list, as nothing else stops the walk.
  RenderContext** link = &first_context_;
  while (*link != &context) link = &(*link)->next_on_device;
  *link = context.next_on_device;
}

void DeviceObject::forget(const Resource& resource) {
  // Otherwise the next level would join a group that had gone with its last member.
  if (group_being_built_ && group_being_built_->would_end_with(resource)) group_being_built_ = nullptr;
  for (RenderContext* context = first_context_; context; context = context->next_on_device) context->unbind(resource);
}

}  // namespace tessu
