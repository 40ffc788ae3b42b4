#include "compiler/core/ir/root_list.h"

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

const PtrVector<IrInstruction>& RootList::list() const {
  close_gaps();
  return roots_;
}

bool RootList::contains(const IrInstruction& instruction) const { return places_.get(instruction.id()) > 0; }

bool RootList::add(IrInstruction& instruction) {
  if (contains(instruction)) return false;
  roots_.push_back(&instruction);
  places_.at(instruction.id()) = roots_.size();
  return true;
}

bool RootList::remove(const IrInstruction& instruction) {
  const int place = places_.get(instruction.id());
  if (place == 0) return false;
  roots_[place - 1] = nullptr;
  places_[instruction.id()] = 0;
  ++gaps_;
  return true;
}

void RootList::swap(int i, int j) {
  close_gaps();
  std::swap(roots_[i], roots_[j]);
  places_[roots_[i]->id()] = i + 1;
  places_[roots_[j]->id()] = j + 1;
}

void RootList::close_gaps() const {
  if (gaps_ == 0) return;
  roots_.remove_if([](const IrInstruction* root) { return root == nullptr; });
  for (int i = 0; i < roots_.size(); ++i) places_[roots_[i]->id()] = i + 1;
  gaps_ = 0;
}

}  // namespace tessu::compiler
