// A node's children added in bulk, found by name.
#pragma once

#include <QStringView>
#include <cstddef>
#include <vector>

namespace toolkit::tree {

struct Node;

// Open addressing over one array of node pointers, each node's name read through the node: a
// folder of tens of thousands of entries costs that array alone, where a general hash table
// allocates per entry or per group of entries and copies them as they grow. The seed is the
// process's random one, so names a server chose can't be made to collide.
class NameIndex {
 public:
  Node* find(QStringView name) const;
  // Enters the node under its name; enters nothing and says false when a node of that name is in.
  bool insert(Node* node);
  void remove(const Node* node);
  // Room for `count` names in all, so that entering them grows nothing.
  void reserve(std::size_t count);
  std::size_t size() const { return count_; }

 private:
  std::size_t home(QStringView name) const;
  std::size_t next(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
  void resize(std::size_t capacity);

  std::vector<Node*> slots_;  // a power of two long, at most half full
  std::size_t count_ = 0;
};

}  // namespace toolkit::tree
