// The library's one export, and the eleven callbacks that it gives the runtime.
#include "platform/include/d3dm/callbacks.h"

#include "driver/commands/command_buffer.h"
#include "driver/device/render_context.h"
#include "driver/entry/attachment.h"
#include "driver/entry/creation.h"

namespace tessu {
namespace {

// Connects the runtime's callback table to the driver. Each entry is an operation wrapped by the
// callback template, which finds the one device, runs the operation on it and stores the result in
// the caller's record. The operations turn handles back into driver objects and pass the work on.
// While g_device is null, each callback reports E_FAIL without running its operation.
Result ddi_get_driver_info(DeviceObject& device, GetInfoArgs& args) {
  device.get_driver_info(args);
  return Result::OK;
}

Result ddi_release_context(DeviceObject&, ReleaseContextArgs& args) {
  // Drops the reference that create_context took, rather than deleting the context. A null handle
  // counts as success.
  if (args.context) context_of(args.context)->release_context();
  return Result::OK;
}

Result ddi_destroy_resource(DeviceObject& device, DestroyResourceArgs& args) {
  Resource* resource = resource_of(args.resource);
  // The runtime gets a handle to the shared front buffer from create_resource, so it may ask to
  // destroy it. That request succeeds and does nothing, because the device still needs the
  // surface.
  if (resource && resource != &device.front_buffer()) resource->destroy();
  return Result::OK;
}

Result ddi_lock_resource(DeviceObject&, LockArgs& args) {
  if (!args.resource) return Result::E_FAIL;
  return resource_of(args.resource)->lock(args.range, PwAccess::READ_WRITE, args.locked);
}

Result ddi_unlock_resource(DeviceObject&, UnlockArgs& args) {
  return args.resource ? resource_of(args.resource)->unlock() : Result::E_FAIL;
}

Result ddi_process_commands(DeviceObject&, ProcessCommandsArgs& args) {
  if (!args.context) return Result::E_FAIL;
  return process_command_buffer(*context_of(args.context), args.buffer, args.start, args.end);
}

Result ddi_query_stream(DeviceObject&, QueryStreamArgs& args) {
  // Written on failure too, and a null context reads as nothing bound.
  args.bound = args.context && context_of(args.context)->stream();
  return args.bound ? Result::OK : Result::HR_DRIVER_INVALID_CALL;
}

Result ddi_unsupported(DeviceObject&, UnsupportedArgs&) { return Result::HR_DRIVER_UNSUPPORTED; }

Result ddi_query_resource(DeviceObject&, QueryResourceArgs& args) {
  if (args.kind == ResourceKind::NONE) return Result::OK;
  // Relies on the order of the enumerators: a kind placed after DEPTH_STENCIL is refused here,
  // before the resource is looked at.
  if (args.kind > ResourceKind::DEPTH_STENCIL) return Result::HR_DRIVER_UNSUPPORTED;
  const bool is_managed = args.resource && resource_of(args.resource)->pool() == Pool::MANAGED;
  return is_managed ? Result::OK : Result::HR_DRIVER_INVALID_CALL;
}

// Gives an operation the form of a callback, which always answers 1 and leaves its result in the record.
template <auto OPERATION, typename Args>
int callback(Args* args) {
  args->result = g_device ? OPERATION(*g_device, *args) : Result::E_FAIL;
  return 1;
}

}  // namespace

// Args is deduced from the type of each table member, so an operation paired with a member for
// another record does not compile.
int D3DM_Initialize(DriverCallbackTable* table) {
  table->get_driver_info = callback<ddi_get_driver_info>;
  table->create_context = callback<create_context>;
  table->release_context = callback<ddi_release_context>;
  table->create_resource = callback<create_resource>;
  table->destroy_resource = callback<ddi_destroy_resource>;
  table->lock_resource = callback<ddi_lock_resource>;
  table->unlock_resource = callback<ddi_unlock_resource>;
  table->process_commands = callback<ddi_process_commands>;
  table->query_stream = callback<ddi_query_stream>;
  table->unsupported = callback<ddi_unsupported>;
  table->query_resource = callback<ddi_query_resource>;
  return 1;
}

}  // namespace tessu
