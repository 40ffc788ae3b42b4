/*
 * Loads the driver library, has it fill a table of callbacks, and asks it about itself through
 * that table. The constructor either leaves a filled table or throws, so info() can rely on the
 * callbacks. Errors come in two layers: Driver::call throws when a callback does not answer 1, and
 * require() throws when the result in the record is a failure.
 */
#include "platform/host/runtime/driver.h"

#include <dlfcn.h>

#include "platform/host/system/loader.h"

namespace tessu::host {
namespace {

// The driver's texts are all ASCII.
std::string narrow(const std::u16string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::string name_of(Result result) {
  switch (result) {
    case Result::OK: return "success";
    case Result::E_FAIL: return "E_FAIL";
    case Result::E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case Result::HR_DRIVER_UNSUPPORTED: return "HR_DRIVER_UNSUPPORTED";
    case Result::HR_DRIVER_INVALID_CALL: return "HR_DRIVER_INVALID_CALL";
    case Result::HR_ALREADY_LOCKED: return "HR_ALREADY_LOCKED";
  }
  return "result " + std::to_string(static_cast<uint32_t>(result));
}

void require(Result result, const std::string& doing) {
  if (failed(result)) throw std::runtime_error(doing + " gave " + name_of(result));
}

Driver::Driver() : library_(dlopen(TESSU_DRIVER_PATH, RTLD_LAZY)) {
  if (!library_) throw std::runtime_error(std::string("cannot load the driver: ") + dlerror());
  const auto initialise = reinterpret_cast<decltype(&D3DM_Initialize)>(dlsym(library_, "D3DM_Initialize"));
  // Loading has already run the library's start-up code, so its word on the attach is known here,
  // and a library that refused is not initialised.
  if (!last_attach_was_refused() && initialise && initialise(&callbacks_) == 1) return;
  // No destructor runs for an object whose constructor throws, so the library is closed here.
  dlclose(library_);
  throw std::runtime_error("the driver refused to start");
}

Driver::~Driver() { dlclose(library_); }

// The first call gives the lengths of the lists, and the second fills them.
DriverInfo Driver::info() const {
  GetInfoArgs args = call(&DriverCallbackTable::get_driver_info);
  DriverInfo info{};
  info.modes.resize(args.mode_count);
  info.formats.resize(args.format_count);
  args.identifier = &info.identifier;
  args.caps = &info.caps;
  args.modes = info.modes.data();
  args.formats = info.formats.data();
  require(call(&DriverCallbackTable::get_driver_info, args).result, "asking for the driver's information");
  info.current_mode = args.current_mode;
  // Turning the array into a std::u16string stops at its first zero.
  info.name = narrow(info.identifier.driver_name);
  info.description = narrow(info.identifier.description);
  return info;
}

}  // namespace tessu::host
