// The start-up code that the system links into a library: loading attaches it, and unloading detaches it.
#include "platform/host/system/loader.h"
#include "platform/include/system.h"

namespace tessu::host {
namespace {

class Attachment {
 public:
  Attachment() : accepted_(notify(LibraryEvent::PROCESS_ATTACH)) {
    report_attach(accepted_);
    if (!accepted_) notify(LibraryEvent::PROCESS_DETACH);
  }

  ~Attachment() {
    if (accepted_) notify(LibraryEvent::PROCESS_DETACH);
  }

 private:
  static bool notify(LibraryEvent event) { return driver_attach_detach(nullptr, event, nullptr) != 0; }

  bool accepted_;
};

const Attachment attachment;

}  // namespace
}  // namespace tessu::host
