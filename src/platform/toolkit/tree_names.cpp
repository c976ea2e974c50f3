// A node's children added in bulk, found by name.
#include "platform/toolkit/tree_names.h"

#include <QHashFunctions>
#include <algorithm>
#include <bit>

#include "platform/toolkit/tree_nodes.h"

namespace toolkit::tree {

namespace {

constexpr std::size_t kSmallest = 16;

}  // namespace

std::size_t NameIndex::home(QStringView name) const {
  return qHash(name, QHashSeed::globalSeed()) & (slots_.size() - 1);
}

Node* NameIndex::find(QStringView name) const {
  if (count_ == 0) return nullptr;
  for (std::size_t slot = home(name);; slot = next(slot)) {
    Node* node = slots_[slot];
    if (!node || *node->name == name) return node;
  }
}

bool NameIndex::insert(Node* node) {
  reserve(count_ + 1);
  std::size_t slot = home(*node->name);
  for (; slots_[slot]; slot = next(slot))
    if (*slots_[slot]->name == *node->name) return false;
  slots_[slot] = node;
  ++count_;
  return true;
}

// The entries after the freed slot move back where their probe allows, so that a search never
// stops early at the gap.
void NameIndex::remove(const Node* node) {
  if (count_ == 0) return;
  std::size_t gap = home(*node->name);
  for (; slots_[gap] != node; gap = next(gap))
    if (!slots_[gap]) return;
  for (std::size_t slot = next(gap); slots_[slot]; slot = next(slot)) {
    const std::size_t wanted = home(*slots_[slot]->name);
    // Whether `wanted` lies cyclically in (gap, slot]: then the entry must stay.
    const bool stays =
        gap < slot ? (wanted > gap && wanted <= slot) : (wanted > gap || wanted <= slot);
    if (stays) continue;
    slots_[gap] = slots_[slot];
    gap = slot;
  }
  slots_[gap] = nullptr;
  if (--count_ == 0) std::vector<Node*>().swap(slots_);  // an emptied large folder lets go
}

void NameIndex::reserve(std::size_t count) {
  const std::size_t wanted = std::bit_ceil(std::max(kSmallest, 2 * count));
  if (wanted > slots_.size()) resize(wanted);
}

void NameIndex::resize(std::size_t capacity) {
  std::vector<Node*> old(capacity, nullptr);
  old.swap(slots_);
  for (Node* node : old) {
    if (!node) continue;
    std::size_t slot = home(*node->name);
    while (slots_[slot]) slot = next(slot);
    slots_[slot] = node;
  }
}

}  // namespace toolkit::tree
