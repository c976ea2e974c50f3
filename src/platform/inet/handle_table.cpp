// Handle values, their objects, and closing a handle with everything that hangs on it.
#include "platform/inet/handle_table.h"

namespace inet {

HINTERNET HandleTable::add(std::shared_ptr<HandleObject> object) {
  std::lock_guard lock(mutex_);
  // The parent is checked under the same lock as the insertion, so no child can join a parent that
  // remove() has already taken out.
  if (object->parent != 0 && !objects_.contains(object->parent)) return 0;
  for (HINTERNET tries = 0; tries < 1024; ++tries) {
    const HINTERNET candidate = ++next_;
    // Zero stands for no handle and no parent, so a counter that wraps skips it, as it skips
    // values still in use; 1024 misses in a row give up.
    if (candidate != 0 && !objects_.contains(candidate)) {
      objects_.emplace(candidate, std::move(object));
      return candidate;
    }
  }
  return 0;
}

std::shared_ptr<HandleObject> HandleTable::find(HINTERNET handle) const {
  std::lock_guard lock(mutex_);
  const auto found = objects_.find(handle);
  return found == objects_.end() ? nullptr : found->second;
}

bool HandleTable::hasFindOn(HINTERNET connection) const {
  std::lock_guard lock(mutex_);
  for (const auto& [handle, object] : objects_) {
    if (object->parent == connection && dynamic_cast<const FindObject*>(object.get())) return true;
  }
  return false;
}

void HandleTable::collect(HINTERNET handle, std::vector<std::shared_ptr<HandleObject>>& removed) {
  const auto found = objects_.find(handle);
  if (found == objects_.end()) return;
  removed.push_back(found->second);
  objects_.erase(found);
  // The children are gathered first because each recursive call erases from objects_, which could
  // invalidate the iterator of a loop still running over it. A parent lands in `removed` ahead of
  // its children.
  std::vector<HINTERNET> children;
  for (const auto& [child, object] : objects_) {
    if (object->parent == handle) children.push_back(child);
  }
  for (HINTERNET child : children) collect(child, removed);
}

std::vector<std::shared_ptr<HandleObject>> HandleTable::remove(HINTERNET handle) {
  std::vector<std::shared_ptr<HandleObject>> removed;
  std::lock_guard lock(mutex_);
  collect(handle, removed);
  return removed;
}

}  // namespace inet
