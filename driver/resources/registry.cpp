/*
 * Keeps a growable array of pointers to live objects. The base constructor and destructor enter
 * and remove each object, so the table follows lifetimes by itself. destroy_live_objects has to
 * run before free_registry, or the survivors can no longer be found.
 */
#include "driver/resources/registry.h"

#include <algorithm>
#include <cstdint>

namespace tessu {
namespace {

constexpr size_t INITIAL_CAPACITY = 30;

// A process has tens to hundreds of resources, so every search is a scan.
class ObjectRegistry {
 public:
  bool grow() {
    // The capacity goes 30, 60, 120 and so on. When growth fails the old array stays in use,
    // untouched.
    const size_t capacity = capacity_ == 0 ? INITIAL_CAPACITY : 2 * capacity_;
    if (capacity > SIZE_MAX / sizeof *slots_) return false;
    auto* slots = static_cast<RegisteredObject**>(sys_alloc(capacity * sizeof *slots_));
    if (!slots) return false;
    std::fill(std::copy_n(slots_, high_water_, slots), slots + capacity, nullptr);
    sys_free(slots_);
    slots_ = slots;
    capacity_ = capacity;
    return true;
  }

  bool register_object(RegisteredObject& object) {
    // Searching for null finds the first gap, or the high-water mark if there is none. That mark
    // equals the capacity only when the array is full, or not yet allocated.
    const size_t slot = find(nullptr);
    if (slot == capacity_ && !grow()) return false;
    slots_[slot] = &object;
    high_water_ = std::max(high_water_, slot + 1);
    return true;
  }

  void unregister_object(const RegisteredObject& object) {
    const size_t slot = find(&object);
    // An object that never got a slot ends here.
    if (slot == high_water_) return;
    slots_[slot] = nullptr;
    while (high_water_ > 0 && !slots_[high_water_ - 1]) --high_water_;
  }

  // Each destruction may lower the high-water mark.
  void destroy_all() {
    for (size_t slot = 0; slot < high_water_; ++slot) {
      if (slots_[slot]) slots_[slot]->destroy();
    }
  }

  void release() {
    sys_free(slots_);
    *this = {};
  }

 private:
  size_t find(const RegisteredObject* object) const { return std::find(slots_, slots_ + high_water_, object) - slots_; }

  RegisteredObject** slots_ = nullptr;
  size_t capacity_ = 0;
  size_t high_water_ = 0;  // The slots from here on are empty.
};

ObjectRegistry g_registry;

}  // namespace

RegisteredObject::RegisteredObject() : is_registered_(g_registry.register_object(*this)) {}
RegisteredObject::~RegisteredObject() { g_registry.unregister_object(*this); }

void create_registry() { g_registry.grow(); }
void destroy_live_objects() { g_registry.destroy_all(); }
void free_registry() { g_registry.release(); }

}  // namespace tessu
