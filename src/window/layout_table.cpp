// The window's layout table: where every control sits, measured in twips on the original form.
#include "window/layout_table.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace layout {
namespace {

using enum Container;

// The hidden ones (optBin, optAscii, chkPassive, the session panel) keep the places they had
// on the form, partly outside the window, where they stay unseen.
constexpr std::array kPlaces = {
    Place{"Drive1", Window, 3840, 240, 3255, 315, 0},
    Place{"txtServer", LoginPanel, 1920, 360, 5055, 375, 1},
    Place{"txtUser", LoginPanel, 1920, 840, 5055, 375, 2},
    Place{"txtPassword", LoginPanel, 1920, 1320, 5055, 375, 3},
    Place{"Check1", LoginPanel, 2880, 2160, 255, 255, 4},
    Place{"cmdConnect", LoginPanel, 1080, 2880, 2175, 495, 5},
    Place{"cmdDisconnect", LoginPanel, 4320, 2880, 2175, 495, 6},
    Place{"Dir1", Window, 3840, 600, 1695, 2115, 7},
    Place{"File1", Window, 5640, 600, 1575, 2040, 8},
    Place{"TreeView1", Window, 360, 240, 2295, 2415, 9},
    Place{"cmdGet", Window, 2760, 1200, 975, 375, 10},
    Place{"cmdPut", Window, 2760, 1680, 975, 375, 11},
    Place{"Check2", Window, 7800, 120, 255, 255, 12},
    Place{"Check3", Window, 8040, 120, 255, 255, 13},
    Place{"optBin", Window, 3120, 3840, 855, 255, 14},
    Place{"optAscii", Window, 2160, 3840, 855, 255, 15},
    Place{"Picture1", Window, 0, 0, 8535, 3735, 16},
    Place{"chkPassive", LoginPanel, 7320, 3360, 255, 195, 17},
    Place{"label4", LoginPanel, 1080, 1320, 855, 255, 18},
    Place{"Label3", LoginPanel, 960, 840, 975, 255, 19},
    Place{"Label2", LoginPanel, 480, 360, 1575, 255, 20},
    Place{"Picture2", Window, 0, 7320, 8415, 855, 21},
    Place{"cmdClosehOpen", SessionPanel, 2040, 0, 1935, 495, 22},
    Place{"txtProxy", SessionPanel, 6960, 0, 1095, 435, 23},
    Place{"cmdInternetOpen", SessionPanel, 0, 0, 1935, 495, 24},
    Place{"Label1", SessionPanel, 4200, 120, 2535, 255, 25},
    Place{"Label5", Window, 720, 2760, 6135, 255, 26},
    Place{"Label6", Window, 840, 3000, 5895, 375, 27},
    Place{"Label7", LoginPanel, 3120, 2160, 3255, 255, 28},
    Place{"Label8", Window, 1200, 3480, 6015, 255, 29},
};

}  // namespace

// The view points into the constant table, so it stays valid for the whole run and nothing is
// copied. fmPellomar::setTabOrder takes its size as the number of tab slots: with 30 rows, tab
// values 0 to 29 fit, a value outside that range is dropped from the keyboard order, and of two
// controls sharing a value only the last one found keeps the slot.
std::span<const Place> places() {
  return kPlaces;
}

// Looks a control up by its exact, case-sensitive name: "label4" has a row, "Label4" does not.
// "cmdGet", for instance, yields left 2760, top 1200, width 975, height 375 and tab 10. The
// reference is to the table's own row, so callers may keep it.
const Place& placeOf(std::string_view control) {
  const auto* found = std::find_if(kPlaces.begin(), kPlaces.end(),
                                   [control](const Place& row) { return row.control == control; });
  // A control without a row ends the program here, in release builds too, while the window is
  // being built; going on would dereference the end iterator.
  if (found == kPlaces.end()) std::abort();
  return *found;
}

}  // namespace layout
