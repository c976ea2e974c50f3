// The window's layout as one table: each control's container, place in twips and tab place.
#pragma once

#include <span>
#include <string_view>

namespace layout {

enum class Container { Window, LoginPanel, SessionPanel };

struct Place {
  std::string_view control;  // the member of fmPellomar that holds the control
  Container container;
  int left, top, width, height;  // twips
  int tab;                       // place in the keyboard order, 0 first
};

// Every placed control, each once; the window builds itself from it and the tests read it.
std::span<const Place> places();
// The row of `control`; a name missing from the table is a programming error and aborts.
const Place& placeOf(std::string_view control);

}  // namespace layout
